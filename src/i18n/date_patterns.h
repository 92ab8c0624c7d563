#pragma once

#include "i18n/app_locale.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

// Dates as the screens write them, in the interface language. A pattern is one of:
//   "EEEE, d MMMM yyyy - hh:mm a"  full weekday, day, month name, year, 12-hour time
//   "EEE, d MMM"                   short weekday, day, short month name
//   "dd/MM", "HH:mm"               fixed day/month and 24-hour time
//   "Hm"                           24-hour hours and minutes
//   "jm"                           hours and minutes as the language writes them (5:08 PM, 17:08)
//   "yMMMMd"                       the language's long date without a weekday
// The value is shown in local time. An unknown pattern is logged and gives the language's
// short date and time.
QString formatDatePattern(const QDateTime &when, QStringView pattern, AppLocale language);
