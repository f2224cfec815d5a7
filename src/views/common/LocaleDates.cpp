#include "views/common/LocaleDates.h"

#include <limits>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QRegularExpression>

namespace lumerant::LocaleDates {

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

icu::Locale icuLocale(const QString &name)
{
    return icu::Locale::createFromName(name.toLatin1().constData());
}

// ICU's zone of the same name, or none for a zone ICU does not know: one Qt names by its offset
// ("UTC+01:00") or a POSIX rule ("EST5EDT,M3.2.0,M11.1.0").
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone &zone)
{
    std::unique_ptr<icu::TimeZone> named(icu::TimeZone::createTimeZone(toIcu(QString::fromLatin1(zone.id()))));
    if (*named == icu::TimeZone::getUnknown())
        return nullptr;
    return named;
}

// The offset Qt computes for the moment, as a zone of that fixed offset.
icu::TimeZone *offsetZone(const QTimeZone &zone, const QDateTime &at)
{
    return new icu::SimpleTimeZone(zone.offsetFromUtc(at) * 1000, toIcu(QString::fromLatin1(zone.id())));
}

// Proleptic, like QDate: no switch to the Julian calendar in 1582.
icu::Calendar *prolepticCalendar(icu::TimeZone *zone, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto *calendar = new icu::GregorianCalendar(zone, locale, status);
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    return calendar;
}

QString format(icu::DateFormat &formatter, UDate moment)
{
    icu::UnicodeString text;
    formatter.format(moment, text);
    return fromIcu(text);
}

} // namespace

QTimeZone systemZone()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.isValid() ? zone : QTimeZone::utc();
}

QString mediumDateShortTime(const QDateTime &moment, const QString &locale, const QTimeZone &zone)
{
    // Making a formatter costs far more than formatting: a list draws many cards with the same
    // locale and zone, so the last one made on this thread is kept.
    struct Formatter
    {
        QString locale;
        QByteArray zone;
        // The zone is unknown to ICU: each moment gets the offset Qt computes for it.
        bool offsetPerMoment = false;
        std::unique_ptr<icu::DateFormat> format;
    };
    thread_local Formatter last;
    if (!last.format || last.locale != locale || last.zone != zone.id()) {
        const icu::Locale icuLocaleValue = icuLocale(locale);
        last.format.reset(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocaleValue));
        if (!last.format)
            return moment.toTimeZone(zone).toString(Qt::ISODate);
        std::unique_ptr<icu::TimeZone> named = icuZone(zone);
        last.offsetPerMoment = !named;
        last.format->adoptCalendar(prolepticCalendar(named ? named.release() : offsetZone(zone, moment), icuLocaleValue));
        last.locale = locale;
        last.zone = zone.id();
    }
    if (last.offsetPerMoment)
        last.format->adoptTimeZone(offsetZone(zone, moment));
    return format(*last.format, UDate(moment.toMSecsSinceEpoch()));
}

QString fullDate(QDate date, const QString &locale)
{
    // A calendar draws six weeks of days at once: the formatter of the last locale is kept.
    struct Formatter
    {
        QString locale;
        std::unique_ptr<icu::DateFormat> format;
    };
    thread_local Formatter last;
    if (!last.format || last.locale != locale) {
        const icu::Locale icuLocaleValue = icuLocale(locale);
        last.format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, icuLocaleValue));
        if (!last.format)
            return date.toString(Qt::ISODate);
        last.format->adoptCalendar(prolepticCalendar(icu::TimeZone::getGMT()->clone(), icuLocaleValue));
        last.locale = locale;
    }
    // A calendar date: noon UTC of the day names it in any zone.
    return format(*last.format, UDate(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()));
}

QString monthTitle(QDate month, const QString &locale)
{
    const icu::Locale icuLocaleValue = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocaleValue, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yyyyMMMM"), status);
    icu::SimpleDateFormat formatter(pattern, icuLocaleValue, status);
    if (U_FAILURE(status))
        return {};
    // The month is a calendar date: noon UTC of its first day names it in any zone.
    const QDateTime first(QDate(month.year(), month.month(), 1), QTime(12, 0), QTimeZone::utc());
    formatter.adoptCalendar(prolepticCalendar(icu::TimeZone::getGMT()->clone(), icuLocaleValue));
    return format(formatter, UDate(first.toMSecsSinceEpoch()));
}

QStringList veryShortWeekdaySymbols(const QString &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icuLocale(locale), status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    const icu::UnicodeString *names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    QStringList list;
    // ICU's list starts with an unused entry; Sunday is UCAL_SUNDAY (1).
    for (int32_t index = UCAL_SUNDAY; index < count; ++index)
        list.append(fromIcu(names[index]));
    return list;
}

int firstWeekday(const QString &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status))
        return 1;
    const UCalendarDaysOfWeek first = calendar->getFirstDayOfWeek(status);
    return U_SUCCESS(status) ? int(first) : 1;
}

void preload(const QStringList &locales)
{
    for (const QString &locale : locales) {
        const icu::Locale icuLocaleValue = icuLocale(locale);
        std::unique_ptr<icu::DateFormat> formatter(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocaleValue));
        monthTitle(QDate(2000, 1, 1), locale);
        veryShortWeekdaySymbols(locale);
        firstWeekday(locale);
    }
}

QDateTime parseInternetDateTime(const QString &text)
{
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return {};
    int offsetSeconds = 0;
    if (match.capturedView(7).isEmpty()) {
        const int hours = number(9);
        const int minutes = number(10);
        if (hours > 23 || minutes > 59)
            return {};
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.capturedView(8) == u'-' ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

} // namespace lumerant::LocaleDates
