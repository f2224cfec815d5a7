/*
 * Holds the fixed account-deletion texts as one table row per key. Each row lists zh-Hans, Korean,
 * English and Japanese strings in that order, and text() picks the column by language. The table
 * is built once, on first use, as a function-local static.
 */
#include "auth/AccountDeletionCopy.h"

#include <array>
#include <map>

namespace lumerant {

using namespace Qt::StringLiterals;

namespace {

using Key = AccountDeletionCopyKey;
// zh-Hans, ko, en, ja.
using Row = std::array<QString, 4>;

// The column order of every row must match the indices in text(): 0 zh-Hans, 1 ko, 2 en, 3 ja. A
// row written in another order would show the wrong language.
const std::map<Key, Row> &table()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static const std::map<Key, Row> rows{
        {Key::title, {u"删除账户"_s,
                   u"계정 삭제"_s,
                   u"Delete Account"_s,
                   u"アカウントを削除"_s}},
        {Key::summary, {u"永久停用此账户并删除关联数据。为防止短期重复领取新用户额度，可关联的假名化登录标记最多保留 365 天。"_s,
                   u"계정과 관련 데이터를 영구 삭제합니다. 신규 사용자 크레딧을 단기간에 중복으로 받는 것을 막기 위해 연결 가능한 가명 로그인 표시는 최대 365일 보관됩니다."_s,
                   u"Permanently delete this account and its associated data. Linkable pseudonymous sign-in markers are retained for up to 365 days to prevent short-term starter-credit abuse."_s,
                   u"このアカウントと関連データを完全に削除します。短期間の初回クレジット不正取得を防ぐため、関連付け可能な仮名ログイン識別子を最長365日保持します。"_s}},
        {Key::confirmTitle, {u"确认删除账户"_s,
                   u"계정 삭제 확인"_s,
                   u"Confirm Account Deletion"_s,
                   u"アカウント削除の確認"_s}},
        {Key::confirmMessage, {u"此操作无法撤销。账户将立即停用，剩余额度不会恢复；在最长 365 天的标记保留期内，同一登录身份不会再次获得 10 点新用户额度。"_s,
                   u"이 작업은 취소할 수 없습니다. 계정은 즉시 비활성화되고 남은 크레딧은 복원되지 않습니다. 최대 365일의 표시 보관 기간에는 같은 로그인 ID로 신규 사용자 10크레딧을 다시 받을 수 없습니다."_s,
                   u"This cannot be undone. The account is deactivated immediately and remaining credits are not restored. During the marker retention period of up to 365 days, the same sign-in identity cannot receive the 10 starter credits again."_s,
                   u"この操作は取り消せません。アカウントは直ちに無効化され、残りのクレジットは復元されません。最長365日の識別子保持期間中、同じログインIDに初回10クレジットは再付与されません。"_s}},
        {Key::confirmAction, {u"永久删除"_s,
                   u"영구 삭제"_s,
                   u"Delete Permanently"_s,
                   u"完全に削除"_s}},
        {Key::working, {u"正在安全删除账户…"_s,
                   u"계정을 안전하게 삭제하는 중…"_s,
                   u"Securely deleting account…"_s,
                   u"アカウントを安全に削除しています…"_s}},
        {Key::errorTitle, {u"无法删除账户"_s,
                   u"계정을 삭제할 수 없음"_s,
                   u"Account Deletion Failed"_s,
                   u"アカウントを削除できません"_s}},
        {Key::networkError, {u"网络连接不可用。请确认网络后重试；如果上次请求已到达服务器，再次尝试会安全地完成退出登录。"_s,
                   u"네트워크에 연결할 수 없습니다. 연결을 확인하고 다시 시도하세요. 이전 요청이 이미 서버에 도달했다면 다시 시도할 때 로그아웃이 안전하게 완료됩니다."_s,
                   u"The network is unavailable. Check your connection and try again. If the prior request reached the server, retrying will safely finish signing out."_s,
                   u"ネットワークに接続できません。接続を確認して再試行してください。前回のリクエストがサーバーに届いていた場合は、再試行すると安全にログアウトが完了します。"_s}},
        {Key::sessionError, {u"为保护账户，请退出登录后重新登录，再执行删除。"_s,
                   u"계정 보호를 위해 로그아웃한 뒤 다시 로그인하고 삭제를 다시 시도하세요."_s,
                   u"For account security, sign out, sign in again, and then retry deletion."_s,
                   u"アカウント保護のため、一度ログアウトして再ログインしてから、削除を再試行してください。"_s}},
        {Key::serviceError, {u"账户删除服务暂时不可用。删除尚未得到确认，请稍后重试或联系客服。"_s,
                   u"계정 삭제 서비스를 일시적으로 사용할 수 없습니다. 삭제가 확인되지 않았으니 나중에 다시 시도하거나 지원팀에 문의하세요."_s,
                   u"Account deletion is temporarily unavailable. Deletion was not confirmed; try again later or contact support."_s,
                   u"アカウント削除サービスを一時的に利用できません。削除は確認されていません。しばらくしてから再試行するか、サポートへお問い合わせください。"_s}},
        {Key::rejectedError, {u"服务器无法确认可安全防止重复额度的登录身份。账户未删除，请联系客服。"_s,
                   u"중복 크레딧을 안전하게 방지할 로그인 ID를 서버에서 확인할 수 없습니다. 계정은 삭제되지 않았으니 지원팀에 문의하세요."_s,
                   u"The server could not verify a sign-in identity that can safely prevent duplicate credits. The account was not deleted; contact support."_s,
                   u"重複クレジットを安全に防ぐためのログインIDを確認できませんでした。アカウントは削除されていません。サポートへお問い合わせください。"_s}},
        {Key::appleReauthorizationError, {u"需要重新通过 Apple 登录以撤销 Apple 授权并完成删除。账户尚未删除，请重试。"_s,
                   u"Apple 권한을 취소하고 삭제를 완료하려면 Apple로 다시 로그인해야 합니다. 계정은 아직 삭제되지 않았습니다. 다시 시도하세요."_s,
                   u"Sign in with Apple again so its authorization can be revoked before deletion. The account was not deleted; try again."_s,
                   u"削除前にAppleの認証を取り消すため、Appleで再度ログインしてください。アカウントはまだ削除されていません。再試行してください。"_s}},
    };
    // Returned by reference, so each call reads the same map without rebuilding it.
    return rows;
}

} // namespace

QString AccountDeletionCopy::text(AccountDeletionCopyKey key, AppLanguage language)
{
    const auto row = table().find(key);
    // A key with no row gives an empty string, so an enum value added without a row shows nothing
    // rather than failing.
    if (row == table().end())
        return {};
    // Each case reads a fixed column, so these cases and the row order above must change together.
    switch (language) {
    case AppLanguage::zhHans:
        return row->second[0];
    case AppLanguage::ko:
        return row->second[1];
    case AppLanguage::ja:
        // Japanese is the fourth column, not the third; English sits between Korean and Japanese.
        return row->second[3];
    case AppLanguage::en:
    // The system language has no column of its own and falls through to English together with en.
    case AppLanguage::system:
        break;
    }
    // English is also the result for any value the switch does not list.
    return row->second[2];
}

} // namespace lumerant
