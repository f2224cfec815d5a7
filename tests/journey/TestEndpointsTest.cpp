#include <gtest/gtest.h>

#include <QSslConfiguration>

#include "service/LumerantServiceConfiguration.h"
#include "service/TestEndpoints.h"
#include "support/TestTls.h"

namespace lumerant::test {

namespace {

struct EndpointCase {
    const char *name;
    const char *value;
    bool taken;
};

class TestEndpointsUrl : public ::testing::TestWithParam<EndpointCase>
{
protected:
    void TearDown() override { qunsetenv("LUMERANT_TEST_BACKEND_URL"); }
};

} // namespace

// Only an https URL with a host replaces the built-in backend; anything else leaves it.
TEST_P(TestEndpointsUrl, TakesOnlyHttpsWithAHost)
{
    const EndpointCase row = GetParam();
    qputenv("LUMERANT_TEST_BACKEND_URL", row.value);
    const std::optional<QUrl> url = TestEndpoints::url(TestEndpoint::backend);
    EXPECT_EQ(url.has_value(), row.taken);
    EXPECT_EQ(LumerantServiceConfiguration::baseURL(),
              row.taken ? QUrl(QString::fromLatin1(row.value)) : LumerantServiceConfiguration::defaultBaseURL());
}

INSTANTIATE_TEST_SUITE_P(Values, TestEndpointsUrl,
                         ::testing::Values(EndpointCase{"localPort", "https://127.0.0.1:4443/prefix", true},
                                           EndpointCase{"plainHttp", "http://127.0.0.1:4443", false},
                                           EndpointCase{"noHost", "https:///v1", false},
                                           EndpointCase{"empty", "", false},
                                           EndpointCase{"notAUrl", "127.0.0.1 4443", false}),
                         [](const ::testing::TestParamInfo<EndpointCase> &row) { return std::string(row.param.name); });

// The extra authority is trusted by the application's own configuration, never added to Qt's
// default configuration that every other TLS user in the process gets.
TEST(TestEndpointsTrust, TheExtraAuthorityStaysInTheAppsOwnConfiguration)
{
    qputenv("LUMERANT_TEST_CA_FILE", testCaCertificatePath().toLocal8Bit());
    const std::optional<QSslConfiguration> tls = TestEndpoints::tlsConfiguration();
    ASSERT_TRUE(tls);
    const QSslCertificate authority = testCaCertificates().constFirst();
    EXPECT_TRUE(tls->caCertificates().contains(authority));
    EXPECT_FALSE(QSslConfiguration::defaultConfiguration().caCertificates().contains(authority));
    EXPECT_FALSE(QSslConfiguration::systemCaCertificates().contains(authority));
}

} // namespace lumerant::test
