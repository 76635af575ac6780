#pragma once
// Currency rates from bank bulletins (plain DOS-code-page text in fixed
// positions), read from a file or from a rate loader's output. The window
// and the loader share one importer.
#include "fw_types.h"
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class TDMSession;
class QLabel;

// One bulletin line's reading.
namespace kursbulletin {
// The daily date line (" 01 Апреля 2008 г."); false when it holds no date.
bool ReadDailyDate(const QString &Line, TDateTime &Date);
// The monthly date line: characters 3-12 as DD.MM.YYYY.
bool ReadMonthlyDate(const QString &Line, TDateTime &Date);
// The rate text: "," and "." as the decimal point, blanks dropped; 0 when no number.
double ReadRate(const QString &Text);
struct Line
{
    QString Key; // the code (daily) or the name (monthly)
    QString Name;
    double Rate = 0;
};
Line ReadDailyLine(const QString &Text);
Line ReadMonthlyLine(const QString &Text);
// The text of the DOS code page as lines, every TAB two blanks.
QStringList DecodeOem(const QByteArray &Data);
} // namespace kursbulletin

// Asks what to do with a currency missing from the book; the answer is the
// state of the import run (-1 when closed without a button).
class TFormKursImportChoose : public QDialog
{
    Q_OBJECT
public:
    explicit TFormKursImportChoose(const QString &Message, QWidget *Parent = nullptr);
    int Answer() const { return m_answer; }

private:
    int m_answer = -1;
    QLabel *m_label = nullptr;
};

class TKursImport
{
public:
    enum State { NoAnswer = -1, Skip = 0, SkipAll = 1, FromBook = 2, AddCurrency = 3, CancelImport = 4 };

    explicit TKursImport(TDMSession *Session);
    ~TKursImport();

    // A loader's output as bulletin lines; false (after "Плохой формат даты в
    // файле") when it is too short to be a bulletin.
    bool PrepareKursText(const QString &Text);
    // A new file: its lines, and no answers remembered.
    void SetLines(const QStringList &Lines);
    const QStringList &Lines() const { return m_lines; }

    // One bulletin into the rates; true when the run ended normally.
    bool ImportKursDaily(int KursTypeKod, bool AddNew, TDateTime Date);
    bool ImportKursMonthly(int KursTypeKod, bool AddNew, TDateTime Date);

    // The loader's stop rule (a line under 7 characters) in place of the window's (an empty line).
    bool LoaderStop = false;
    QWidget *DialogParent = nullptr;
    int AnswerState() const { return m_state; }

private:
    struct TZap
    {
        QString Key;
        QString ID;
    };
    bool run(bool Daily, int KursTypeKod, bool AddNew, TDateTime Date);
    bool isStop(const QString &Line) const;
    TObjectID findCurrency(bool Daily, const kursbulletin::Line &L, bool AddNew, bool &Known);
    TObjectID chooseCurrency();
    const TZap *zap(const QString &Key) const;
    double calcKursBase(TDateTime Date, double RatePerUnit);

    TDMSession *m_session;
    QStringList m_lines;
    QList<TZap> m_zaps;
    int m_state = NoAnswer;
};

// Runs the loader program for the date ("-date=DD.MM.YY") in its folder and
// imports its output. The output replaces the first line of Log, the whole
// Log is read as the bulletin (up to its stop line), and the result line is
// appended. False when the loader's output was no bulletin or the import
// did not end.
bool LoadKursByLoader(TDMSession *Session, const QString &Program, bool Monthly, bool AddNew, TDateTime Date,
                      QString &Log);
// The loader program of the kind: the constant, else the default in "ExpKurs".
QString KursLoaderPath(bool Monthly);
