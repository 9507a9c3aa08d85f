#pragma once
// Company information and the enabling of a new account set, free of widgets.
//
// A new account set is a copy of the template: its company row is empty, its twelve periods
// carry the template's dates and it is not enabled. The enabling wizard fills the company
// row, the year and the twelve period dates, may copy the master records of another
// account set, and finally writes period 1's opening values into the period ledger from the
// opening-stock documents and sets the enabled flag. Every function that writes does so in
// one transaction.

#include "frame/core/result.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace company {

// The columns of GSXX that the company window and the wizard edit.
struct CompanyInfo {
    QString fullName; // GSQC
    QString address;  // ADDRESS
    QString phone;    // PHONE
    QString email;    // EMAIL
    QString postCode; // YZBM
    QString year;     // year (written by the wizard's second step only)
    bool enabled = false;
};

// The widest text each company column takes.
constexpr int kCompanyTextWidth = 50;

// Reads the company row (an empty CompanyInfo when the row is missing). Throws DbError.
CompanyInfo readCompany(const QSqlDatabase& db);
// Writes full name, address, phone, e-mail and postal code into the one company row (the
// row is created when missing). Neither year nor enabled flag is touched. Throws DbError.
void writeCompany(const QSqlDatabase& db, const CompanyInfo& info);
// Writes the year of the wizard's second step. Throws DbError.
void writeCompanyYear(const QSqlDatabase& db, const QString& year);

// --- Period dates ----------------------------------------------------------------------------

constexpr int kPeriodBoxCount = 24; // period n starts in box 2n-1 and ends in box 2n

// The format of the wizard's date boxes.
inline const QString kPeriodDateFormat = QStringLiteral("yyyy-MM-dd");

// The year the wizard offers first: the login date's year, so that the periods it writes hold
// the date the next login is made with (the current year when no login date is known).
int wizardStartYear(const QDate& loginDate);
// The date boxes for `year`: its calendar months, "2026-01-01", "2026-01-31", "2026-02-01",
// "2026-02-28", ...
QStringList defaultPeriodBoxes(int year);

// Reads a date box ("yyyy-mm-dd"; one-digit month and day and surrounding blanks accepted).
// Returns an invalid date for anything else.
QDate parsePeriodDate(const QString& text);

// Checks the year box: exactly four digits and not 0000. Returns the year, or 0.
int parseWizardYear(const QString& text);

// Moves the date boxes to year `year`: every start box and the last end box take the year
// and keep month and day (the 29th of February becomes the 28th in a common year); each
// other end box becomes the day before the following start. So February ends on the 28th or
// the 29th as the year requires. Returns false, leaving `boxes` unchanged, when a box that
// the computation reads is not a date; *badBox then holds its index (0-based).
bool recomputePeriodBoxes(QStringList& boxes, int year, int* badBox = nullptr);

struct PeriodDates {
    QDate start;
    QDate end;
};

// Reads the 24 boxes as twelve periods. Returns false with *badBox (0-based) when a box is
// not a date, or when a period ends before it starts (*badBox is then its end box).
bool parsePeriodBoxes(const QStringList& boxes, QVector<PeriodDates>* periods,
                      int* badBox = nullptr);

// Writes QSRQ and JSRQ of the twelve KJQJ rows in period order. Throws DbError; throws
// std::invalid_argument when `periods` does not hold twelve valid periods.
void writePeriods(const QSqlDatabase& db, const QVector<PeriodDates>& periods);

// --- Master data from another account set ----------------------------------------------------

// The ten tables "提取档案资料" replaces, in copy order.
const QStringList& masterDataTables();

// Replaces the rows of the ten master tables (users included) of the account set on `db`
// with those of the account set `sourcePath`, in one transaction. The source must be an
// account set of this program holding every table, and each of the ten tables must have
// every column of this program's layout; otherwise nothing is written. Source columns that
// hold null leave the column's default. Login locks are state of this file, not master
// data: the copied users arrive unlocked, except `loggedInUserName` (the user running the
// copy, whose session still holds the lock of this file). Any failure, also one while
// writing, leaves the account set as it was and is Refused with the prompt that tells why
// (main line "提取档案资料失败!"). The value is the number of rows copied, of all ten tables
// together.
frame::Valued<int> copyMasterData(const QSqlDatabase& db, const QString& sourcePath,
                                  const QString& loggedInUserName = QString());

// --- Enabling --------------------------------------------------------------------------------

// Enables the account set in one transaction: empties the period ledger (and its postings
// recorded into another period than their document's date), writes one period-1
// row per (warehouse, product) with the summed quantity and amount of the opening-stock lines
// (LX = 3) that are not void (ZT <> 4), and sets the enabled flag. An opening-stock line
// without product or warehouse refuses the enabling with a prompt naming its document (main
// line "启用帐套失败!"). The value is the number of period-1 rows written. Throws DbError
// when the database fails; nothing is then changed.
frame::Valued<int> enableAccountSet(const QSqlDatabase& db);

} // namespace company
