#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace lumerant {

// The maker's web presence: one domain serves the website, the documents and the support address.
// Build settings beside the backend's base URL ("KOVRAWebDomain", "KOVRASupportEmail").
struct MakerLinks
{
    QString webDomain;
    QString supportAddress;

    static MakerLinks configured();

    // "<domain>/#technology", as shown.
    QString websiteText() const;
    QUrl websiteURL() const;
    QUrl supportMailURL() const;
    QUrl privacyPolicyURL() const;
    QUrl termsOfServiceURL() const;
};

namespace IssueReportMail {

inline constexpr char subjectPrefix[] = "KOVRA LUMERANT ";

// Every byte of the UTF-8 text but the unreserved ones (letters, digits, "-", ".", "_", "~") as
// "%XX", so that "+", "&", "=", "#" and "%" reach the mail client as typed instead of splitting
// the query or being read as a space.
QByteArray encodeQueryValue(const QString &text);

// "mailto:<address>?subject=…&body=…"; invalid when no URL can be formed.
QUrl url(const QString &address, const QString &subject, const QString &body);

} // namespace IssueReportMail

} // namespace lumerant
