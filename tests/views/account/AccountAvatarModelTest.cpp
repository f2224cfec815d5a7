// The avatar's photo arrives through the store: loads only while shown, once per address, and
// falls back to the placeholder when the store loses the picture.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>

#include "auth/AccountAvatarImageStore.h"
#include "support/service/InMemoryHttpTransport.h"
#include "views/account/AccountAvatarModel.h"
#include "views/account/AccountAvatarStoreImages.h"
#include "views/account/AccountTypes.h"
#include "views/account/FakeAccountAvatarImages.h"
#include "views/account/GoogleLogo.h"
#include "support/NotifySignals.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

TEST(AccountAvatarModel, TheGoogleLogoIsDecodedOnlyOnceAGoogleAccountNeedsIt)
{
    FakeAvatarImages images;
    int decodes = 0;
    AccountAvatarModel avatar(images, [&] {
        ++decodes;
        return GoogleLogo::image();
    });
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Person);
    avatar.setProviderIDs({appleProviderID});
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Apple);
    EXPECT_TRUE(avatar.googleLogo().isNull());
    EXPECT_EQ(decodes, 0);
    avatar.setProviderIDs({googleProviderID});
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Google);
    EXPECT_FALSE(avatar.googleLogo().isNull());
    EXPECT_EQ(decodes, 1);
}

TEST(AccountAvatarModel, PhotoReplacesThePlaceholderOnceTheStoreHoldsIt)
{
    FakeAvatarImages images;
    AccountAvatarModel avatar(images, [] { return GoogleLogo::image(); });
    avatar.setProviderIDs({googleProviderID});
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Google);

    const QUrl photo(QStringLiteral("https://images.example.com/me.png"));
    avatar.setUrl(photo);
    EXPECT_TRUE(images.loads.isEmpty()) << "nothing loads before the avatar is on screen";
    avatar.setShown(true);
    EXPECT_EQ(images.loads, QList<QUrl>{photo});
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Person) << "no provider mark while the photo loads";

    images.store(photo);
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Photo);
    EXPECT_FALSE(avatar.photo().isNull());

    images.clear();
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Person);
    EXPECT_EQ(images.loads.size(), 1) << "a lost picture loads again only on a new address or showing";

    const QUrl other(QStringLiteral("https://images.example.com/other.png"));
    avatar.setUrl(other);
    EXPECT_EQ(images.loads.size(), 2);
    EXPECT_EQ(images.loads.last(), other);
}

// Which read-outs each change announces: the ones whose value moved, and nothing for a value set
// again.
TEST(AccountAvatarModel, AChangeAnnouncesOnlyTheReadOutsItMoves)
{
    struct Row
    {
        const char *name;
        std::function<void(AccountAvatarModel &)> change;
        QStringList announced;
    };
    const QList<Row> rows{
        {"same size", [](AccountAvatarModel &a) { a.setSize(56); }, {}},
        {"new size", [](AccountAvatarModel &a) { a.setSize(80); },
         {"appleMarkSizeChanged", "logoInsetChanged", "sizeChanged", "symbolMarkSizeChanged"}},
        {"provider", [](AccountAvatarModel &a) { a.setProviderIDs({googleProviderID}); },
         {"contentChanged", "googleLogoChanged", "providerIDsChanged"}},
        {"hidden again", [](AccountAvatarModel &a) { a.setShown(false); }, {}},
        {"no user", [](AccountAvatarModel &a) { a.showUser(std::nullopt); }, {}},
    };
    for (const Row &row : rows) {
        FakeAvatarImages images;
        AccountAvatarModel avatar(images, [] { return GoogleLogo::image(); });
        AnnouncedChanges announced(avatar);
        row.change(avatar);
        EXPECT_EQ(announced.take(), row.announced) << row.name;
    }
}

TEST(AccountAvatarModel, MissingLogoFallsBackToTheSymbol)
{
    FakeAvatarImages images;
    AccountAvatarModel avatar(images, [] { return QImage(); });
    avatar.setProviderIDs({appleProviderID, googleProviderID});
    avatar.setSize(30);
    EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::GoogleSymbol);
    EXPECT_DOUBLE_EQ(avatar.symbolMarkSize(), 16.2);
}

} // namespace

namespace {

TEST(AccountAvatarModel, AddressesTheStoreRefusesShowThePersonAndFetchNothing)
{
    InMemoryHttpTransport *transport = nullptr;
    auto owned = std::make_shared<InMemoryHttpTransport>();
    transport = owned.get();
    AccountAvatarImageStore store(owned);
    AccountAvatarStoreImages images(store);
    AccountAvatarModel avatar(images, [] { return GoogleLogo::image(); });
    avatar.setProviderIDs({googleProviderID});
    avatar.setShown(true);
    for (const char *address : {"http://images.example.com/a.png", "data:image/png;base64,iVBORw0KGgo=",
                                "file:///etc/passwd", "https://user:secret@images.example.com/a.png"}) {
        avatar.setUrl(QUrl(QString::fromLatin1(address)));
        QCoreApplication::processEvents();
        EXPECT_EQ(avatar.content(), AccountAvatarModel::Content::Person) << address;
    }
    EXPECT_TRUE(transport->requests().isEmpty());
}

} // namespace
