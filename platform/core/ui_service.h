#pragma once
// Every modal interaction goes through this service, so that tests can script
// the answers and check the exact texts without a screen. The window layer
// installs an implementation with real dialogs; without one, the console
// implementation below writes messages to stderr and takes the default answers.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>

enum class UiButton { None = 0, Ok, Cancel, Yes, No, YesToAll };
enum class UiMessageKind { Information, Warning, Error, Confirmation };
enum class BalloonKind { None = 0, Info = 1, Warning = 2, Error = 3 };

// A record to be chosen from a reference book through its list window.
struct UiRefBookChoice
{
    QString form;          // the window's class name
    int book = 0;          // the book's number (its task-tree node's), 0 when opened by class
    QString keyField;
    QString caption;
    int listMode = -100;
    QVariant modeValue;
    QString filter;
    bool readOnly = false;
    bool multiSelect = false;
};

struct UiQuestion
{
    QString text;
    QString caption;
    bool withCancel = false;
    bool withYesToAll = false;
    UiButton defaultButton = UiButton::Yes;
};

class IUi
{
public:
    virtual ~IUi() = default;
    virtual void message(const QString &text, UiMessageKind kind = UiMessageKind::Information,
                         const QString &caption = QString()) = 0;
    virtual UiButton ask(const UiQuestion &q) = 0;
    // False when the user cancelled; value holds the entered text.
    virtual bool inputBox(const QString &caption, const QString &prompt, QString &value,
                          bool password = false) = 0;
    // Empty when cancelled.
    virtual QString chooseOpenFile(const QString &caption, const QString &folder,
                                   const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &folder,
                                   const QString &filter) = 0;
    virtual void trayBalloon(const QString &title, const QString &text, BalloonKind kind) = 0;
    // One of Items, chosen in a list (value preselects one and gets the
    // choice); false when cancelled. By default typed into an input box.
    virtual bool chooseItem(const QString &caption, const QString &prompt, const QStringList &items, QString &value)
    {
        return inputBox(caption, prompt, value, false) && items.contains(value);
    }
    virtual void showWait(const QString &text) = 0;
    virtual void hideWait() = 0;
    // A choice from a reference book: show runs the book's list window
    // modally and gives the chosen key value(s); false when nothing was
    // chosen. The window service shows the window; a scripted one may answer
    // in its place.
    using ChooserWindow = std::function<bool(QVariant &value)>;
    virtual bool chooseRecord(const UiRefBookChoice &choice, QVariant &value, const ChooserWindow &show)
    {
        (void)choice;
        return show(value);
    }
    // False when nobody can answer a window (no display): callers then report
    // to the console and never wait.
    virtual bool interactive() const { return true; }
};

// The installed service (never null).
IUi &Ui();
// Installs a service; returns the previous one. The caller keeps ownership.
IUi *setUi(IUi *ui);

// Console service: messages to stderr, questions answered with their default.
class ConsoleUi : public IUi
{
public:
    void message(const QString &text, UiMessageKind kind, const QString &caption) override;
    UiButton ask(const UiQuestion &q) override;
    bool inputBox(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void trayBalloon(const QString &title, const QString &text, BalloonKind kind) override;
    void showWait(const QString &) override {}
    void hideWait() override {}
    bool interactive() const override { return false; }
};

// Scripted service for tests: records every interaction and answers from queues.
class ScriptedUi : public IUi
{
public:
    struct Record
    {
        QString what; // "message", "ask", "input", "item", "open", "save", "balloon", "choose"
        QString text;
        QString caption;
        int kind = 0;
    };

    ScriptedUi();  // installs itself
    ~ScriptedUi() override; // restores the previous service

    std::deque<UiButton> answers;     // for ask(); default button when empty
    std::deque<QVariant> inputs;      // for inputBox(); a null QVariant means Cancel
    std::deque<QString> files;        // for the file dialogs
    // For chooseRecord(): the chosen key value(s), a null QVariant meaning
    // Cancel; when empty the book's window is shown, to be driven by the test.
    std::deque<QVariant> choices;
    QList<UiRefBookChoice> chooserCalls; // every chooseRecord() request, in order
    QList<Record> records;
    int waitDepth = 0;
    bool console = false; // answers as the console service would be asked

    QStringList messages() const;     // texts of message() calls, in order
    QStringList questions() const;    // texts of ask() calls
    void clear() { records.clear(); }

    void message(const QString &text, UiMessageKind kind, const QString &caption) override;
    UiButton ask(const UiQuestion &q) override;
    bool inputBox(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter) override;
    void trayBalloon(const QString &title, const QString &text, BalloonKind kind) override;
    // Answered from inputs, as an input box is; an answer not among the items is no choice.
    bool chooseItem(const QString &caption, const QString &prompt, const QStringList &items, QString &value) override;
    void showWait(const QString &text) override;
    void hideWait() override;
    bool chooseRecord(const UiRefBookChoice &choice, QVariant &value, const ChooserWindow &show) override;
    bool interactive() const override { return !console; }

private:
    IUi *m_previous = nullptr;
};

// Shorthands used across the program.
void ShowMessage(const QString &text);
void ShowTrayBalloon(const QString &title, const QString &text, BalloonKind kind);
// Yes/No question captioned "Вопрос"; defaultYes chooses the default button.
bool AskYesNo(const QString &text, bool defaultYes = true);
