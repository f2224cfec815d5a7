#include "support/OtherPlatformTerms.h"

#include <QRegularExpression>

namespace lumerant::test {

std::optional<QString> otherPlatformTerm(const QString &text)
{
    // Latin names are bounded by non-letters only: CJK texts put them right next to other letters.
    static const QRegularExpression terms[] = {
        QRegularExpression(QStringLiteral("(?<![A-Za-z])(Mac|macOS|Mac OS|OS X|MacBook|iMac)(?![A-Za-z])")),
        QRegularExpression(QStringLiteral("Finder|访达|파인더|ファインダー")),
        QRegularExpression(QStringLiteral("App Store|应用商店|앱 ?스토어|アップストア")),
        QRegularExpression(QStringLiteral("keychain|钥匙串|키 ?체인|キーチェーン"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("system (settings|preferences)|系统设置|系统偏好设置|시스템 (설정|환경설정)|システム(環境)?設定"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("(?<![A-Za-z])Dock(?![A-Za-z])|程序坞|ドック")),
        QRegularExpression(QStringLiteral("menu ?bar|菜单栏|메뉴 ?(막대|바)|メニューバー"), QRegularExpression::CaseInsensitiveOption),
        // The other platform's name for the trash in Chinese; this desktop's is 回收站.
        QRegularExpression(QStringLiteral("废纸篓")),
    };
    for (const QRegularExpression &term : terms) {
        const QRegularExpressionMatch match = term.match(text);
        if (match.hasMatch())
            return match.captured();
    }
    return std::nullopt;
}

} // namespace lumerant::test
