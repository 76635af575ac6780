/*
 * Routes messages, questions and dialogs to the service g_ui points at, at first the console one.
 * setUi swaps that pointer, and the free functions reach it through Ui() at each call, so a new
 * service takes effect at once. ScriptedUi installs itself for its lifetime, logs requests in
 * records and takes answers from the front of its queues. An empty queue means the default button,
 * a cancelled dialog or, for chooseRecord, the real window.
 */
#include "ui_service.h"
#include <cstdio>

namespace {
ConsoleUi g_console;
IUi *g_ui = &g_console;
} // namespace

IUi &Ui() { return *g_ui; }

IUi *setUi(IUi *ui)
{
    IUi *old = g_ui;
    // Null brings the console service back, which keeps g_ui from becoming null.
    g_ui = ui ? ui : &g_console;
    return old;
}

void ConsoleUi::message(const QString &text, UiMessageKind, const QString &caption)
{
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

UiButton ConsoleUi::ask(const UiQuestion &q)
{
    std::fprintf(stderr, "%s\n", q.text.toLocal8Bit().constData());
    return q.defaultButton;
}

bool ConsoleUi::inputBox(const QString &, const QString &, QString &, bool) { return false; }

void ConsoleUi::trayBalloon(const QString &title, const QString &text, BalloonKind)
{
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

ScriptedUi::ScriptedUi() { m_previous = setUi(this); }
// Scripted services must end in the reverse order of their creation. If A is made, then B, and A
// ends first, B later puts back a pointer to the dead A.
ScriptedUi::~ScriptedUi() { setUi(m_previous); }

QStringList ScriptedUi::messages() const
{
    QStringList r;
    for (const auto &rec : records)
        if (rec.what == QLatin1String("message"))
            r << rec.text;
    return r;
}

QStringList ScriptedUi::questions() const
{
    QStringList r;
    for (const auto &rec : records)
        if (rec.what == QLatin1String("ask"))
            r << rec.text;
    return r;
}

void ScriptedUi::message(const QString &text, UiMessageKind kind, const QString &caption)
{
    records.append({QStringLiteral("message"), text, caption, int(kind)});
}

UiButton ScriptedUi::ask(const UiQuestion &q)
{
    // Recorded before the queue is looked at, so an unanswered question is logged too; kind holds
    // the default button, not the answer given.
    records.append({QStringLiteral("ask"), q.text, q.caption, int(q.defaultButton)});
    if (answers.empty())
        return q.defaultButton;
    const UiButton b = answers.front();
    answers.pop_front();
    return b;
}

bool ScriptedUi::inputBox(const QString &caption, const QString &prompt, QString &value, bool)
{
    records.append({QStringLiteral("input"), prompt, caption, 0});
    if (inputs.empty())
        return false;
    const QVariant v = inputs.front();
    inputs.pop_front();
    // A null entry is used up like an answer, and value keeps what the caller had in it.
    if (v.isNull())
        return false;
    value = v.toString();
    return true;
}

bool ScriptedUi::chooseItem(const QString &caption, const QString &prompt, const QStringList &items, QString &value)
{
    records.append({QStringLiteral("item"), prompt + QStringLiteral(": ") + items.join(QLatin1Char(',')), caption, 0});
    if (inputs.empty())
        return false;
    const QVariant v = inputs.front();
    inputs.pop_front();
    // The entry has already left the queue, so a wrong answer is not offered to the next call.
    // With items A and B, an input of C returns false and leaves value as it was.
    if (v.isNull() || !items.contains(v.toString()))
        return false;
    value = v.toString();
    return true;
}

QString ScriptedUi::chooseOpenFile(const QString &caption, const QString &, const QString &)
{
    records.append({QStringLiteral("open"), QString(), caption, 0});
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedUi::chooseSaveFile(const QString &caption, const QString &, const QString &)
{
    records.append({QStringLiteral("save"), QString(), caption, 0});
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

void ScriptedUi::trayBalloon(const QString &title, const QString &text, BalloonKind kind)
{
    records.append({QStringLiteral("balloon"), text, title, int(kind)});
}

bool ScriptedUi::chooseRecord(const UiRefBookChoice &choice, QVariant &value, const ChooserWindow &show)
{
    records.append({QStringLiteral("choose"), choice.form, choice.caption, choice.book});
    chooserCalls.append(choice);
    if (choices.empty())
        return show(value);
    const QVariant answer = choices.front();
    choices.pop_front();
    if (answer.isNull())
        return false;
    value = answer;
    return true;
}

void ScriptedUi::showWait(const QString &) { ++waitDepth; }
void ScriptedUi::hideWait() { --waitDepth; }

void ShowMessage(const QString &text) { Ui().message(text, UiMessageKind::Information, QString()); }

void ShowTrayBalloon(const QString &title, const QString &text, BalloonKind kind)
{
    Ui().trayBalloon(title, text, kind);
}

bool AskYesNo(const QString &text, bool defaultYes)
{
    UiQuestion q;
    q.text = text;
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = defaultYes ? UiButton::Yes : UiButton::No;
    // Any button but Yes counts as a refusal. The console service returns the default, so there
    // the result equals defaultYes.
    return Ui().ask(q) == UiButton::Yes;
}
