/*
 * Gives windows a common life cycle: scaling, stored state, visual style, key handling and a close
 * that can be refused. showEvent runs FormCreate once and FormShow at each showing; closeEvent
 * asks FormCloseQuery and then lets FormClose write the state that FormShow reads. accept, reject
 * and done all lead to CloseWith, which leaves its result in m_modalResult for closeEvent to pass
 * on. Keys come from one application-wide filter that calls FormKeyDown and then FormKeyPress.
 * m_storage is created in FormShow, and without it nothing is saved.
 */
#include "form_base.h"
#include "form_settings.h"
#include "fw_ui_settings.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>

namespace {

// One colour shared by all windows, overwritten by applyStyle of whichever was shown last. As a
// function-local static it reads the palette at first use, not at program start.
QColor &styleColor()
{
    static QColor c = QApplication::palette().color(QPalette::Button);
    return c;
}

// The windows see keys before their controls: one application-wide filter
// hands each key press to the window of the focused control.
class TFormKeyRouter : public QObject
{
public:
    static void install()
    {
        // Each TFormBase constructor calls this, but only one filter is ever installed; a second
        // would handle every key twice. The application object owns it.
        static TFormKeyRouter *router = nullptr;
        if (!router && qApp) {
            router = new TFormKeyRouter(qApp);
            qApp->installEventFilter(router);
        }
    }

protected:
    explicit TFormKeyRouter(QObject *Parent) : QObject(Parent) {}
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress || !Object->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(Object);
        // A key travels up to the parents when a control ignores it: only its
        // first receiver counts.
        QWidget *focus = QApplication::focusWidget();
        // With no focused widget, the key counts only when it is sent straight to a TFormBase.
        if (focus ? w != focus : !qobject_cast<TFormBase *>(w))
            return false;
        TFormBase *form = FormOf(w);
        if (!form || !form->isEnabled())
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        try {
            // FormKeyPress gets the key only if FormKeyDown did not consume it.
            return form->FormKeyDown(key) || form->FormKeyPress(key);
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
        // A handler that threw has still used up the key, so the control does not act on it as
        // well.
        return true;
    }
};

// QSettings separates levels with a slash, so "Config\Version" becomes "Config/Version".
QString settingsPath(const QString &Name) { return QString(Name).replace(QLatin1Char('\\'), QLatin1Char('/')); }

} // namespace

// ---- TFormStorage

TFormStorage::TFormStorage(const QString &Key) : m_key(Key), m_settings(OpenUserSettings()) {}

// Defined here because the header only declares QSettings, and the unique_ptr needs the full type
// to delete it.
TFormStorage::~TFormStorage() = default;

QString TFormStorage::path(const QString &Name) const { return settingsPath(m_key + QLatin1Char('\\') + Name); }

QVariant TFormStorage::Value(const QString &Name, const QVariant &Default) const
{
    return m_settings->value(path(Name), Default);
}

void TFormStorage::SetValue(const QString &Name, const QVariant &Value)
{
    m_settings->setValue(path(Name), Value);
    // Written out at once instead of waiting for QSettings to do it later.
    m_settings->sync();
}

bool TFormStorage::Contains(const QString &Name) const { return m_settings->contains(path(Name)); }

void TFormStorage::EraseSection(const QString &Name)
{
    m_settings->remove(path(Name));
    m_settings->sync();
}

QStringList TFormStorage::ChildKeys(const QString &Section) const
{
    // path() gives full keys, so the group must be ended again, or later reads would look inside
    // it. Only the section's direct values are returned, not those of nested sections.
    m_settings->beginGroup(path(Section));
    QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

// ---- TFormBase

TFormBase::TFormBase(QWidget *AOwner, const QString &Section) : QDialog(AOwner), m_section(Section)
{
    TFormKeyRouter::install();
}

TFormBase::~TFormBase() = default;

const TFormClass *TFormBase::FormClass() const { return TFormClassOf<TFormBase>(); }

QString TFormBase::TrimRevision(const QString &Revision)
{
    // "$Revision:1.3$ $Revision:1.0$" becomes "1.3 1.0". A descendant that appends to its parent's
    // text thus also loses its stored state when the parent's revision changes.
    static const QRegularExpression word(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption);
    QString s = Revision;
    s.remove(word);
    s.remove(QLatin1Char('$'));
    return s.trimmed();
}

QString TFormBase::GetHelpURL() const
{
    TpdTree *root = LoginContext().Root;
    QStringList parts;
    // Climbs from the window's node and prepends, so the topmost part comes first; the root and a
    // node without a parent end the walk. With root "base/", nodes "a/" and "b/" and object name
    // "X" the result is "base/a/b/X.html". Parts are joined as they are, so each must bring its
    // own slash.
    for (TpdTree *n = Tree; n && n != root && n->ParentID() != 0; n = n->ParentNode()) {
        const QString url = n->HelpURL();
        if (!url.isEmpty() && !url.contains(QLatin1String("http")))
            parts.prepend(url);
    }
    return (root ? root->HelpURL() : QString()) + parts.join(QString()) + objectName() + QStringLiteral(".html");
}

void TFormBase::InitMDI(TpdTree *ATree, const QString &Caption)
{
    Tree = ATree;
    m_mdi = true;
    // Drops the dialog's window flag so the form can sit inside a frame. Changing flags hides a
    // visible widget, so this belongs before the first show.
    setWindowFlags(Qt::Widget);
}

void TFormBase::SelectNextControl(bool Forward) { focusNextPrevChild(Forward); }

QColor TFormBase::StyleColor() { return styleColor(); }

void TFormBase::FormCreate()
{
    bool ok = false;
    const int scale = GetUserConstValue(QStringLiteral("SCALE_TO")).trimmed().toInt(&ok);
    // Scaling only enlarges: a missing, non-numeric or smaller value leaves the window as it is.
    // At 150 a 9 point font becomes 13.5 and a width of 400 becomes 600.
    if (!ok || scale <= 100)
        return;
    QFont f = font();
    // The point size is -1 for a font set in pixels; such a font keeps its size.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * scale / 100.0);
    setFont(f);
    resize(width() * scale / 100, height() * scale / 100);
}

void TFormBase::FormShow()
{
    if (m_section != TempForCaption) {
        if (!m_storage)
            m_storage = std::make_unique<TFormStorage>(FormRegistryRoot() + QLatin1Char('\\')
                                                       + QLatin1String(metaObject()->className()) + m_section);
        const QString revision = TrimRevision(FormClass()->GetRevision());
        const QString stored = m_storage->Value(QStringLiteral("Config\\Version"), QStringLiteral("noversion")).toString();
        // A first showing finds "noversion" and takes the erasing branch too. LoadDefaultLayouts
        // is asked only when the revisions match.
        if (stored != revision || LoadDefaultLayouts())
            m_storage->EraseSection(QStringLiteral("Config"));
        else
            restoreProperties();
        // Must follow the erasing, which removes the version along with the rest of the section.
        m_storage->SetValue(QStringLiteral("Config\\Version"), revision);
    }
    if (QFile::exists(QDir(FrameworkProgramFolder()).filePath(QStringLiteral("LangResource.ini"))))
        ApplyLangResource();
    applyStyle();
}

void TFormBase::applyStyle()
{
    const int style = GetStyleController();
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Styles 3 and 4 have fixed colours, the others follow the palette; an unknown number falls
    // back to Standart.
    switch (style) {
    case 1: m_style = TStyleController::Flat; styleColor() = face; break;
    case 2: m_style = TStyleController::Gradient; styleColor() = face; break;
    case 3: m_style = TStyleController::Real; styleColor() = Qt::white; break;
    case 4: m_style = TStyleController::Web; styleColor() = QColor(217, 232, 240); break;
    default: m_style = TStyleController::Standart; styleColor() = face; break;
    }
}

void TFormBase::restoreProperties()
{
    for (const QString &p : std::as_const(SavedProperties)) {
        const QVariant v = m_storage->Value(QStringLiteral("Config\\") + p);
        if (!v.isValid())
            continue;
        // Split at the last dot: "edName.text" is property text of child edName. Without a dot the
        // index is -1, so the whole string names a property of the window itself. A child that is
        // not found is passed over.
        const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
        QObject *o = dot < 0 ? this : findChild<QObject *>(p.left(dot));
        if (o)
            o->setProperty(p.mid(dot + 1).toLatin1().constData(), v);
    }
}

void TFormBase::saveProperties()
{
    for (const QString &p : std::as_const(SavedProperties)) {
        // Must split names as restoreProperties does, or values would be saved from one object and
        // restored to another.
        const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
        QObject *o = dot < 0 ? this : findChild<QObject *>(p.left(dot));
        if (o)
            m_storage->SetValue(QStringLiteral("Config\\") + p, o->property(p.mid(dot + 1).toLatin1().constData()));
    }
}

void TFormBase::FormClose()
{
    // Storage is missing for the temp_for_caption section and for a window whose FormShow never
    // ran.
    if (!m_storage)
        return;
    const QString layout = GetLayoutName();
    if (!layout.isEmpty())
        SaveLayout(layout);
    saveProperties();
}

void TFormBase::ShowHelp()
{
    TpdTree *node = FindRefBookNode(220012);
    if (!node) {
        OutputMessage(QStringLiteral("Не могу найти WebBrowser"));
        return;
    }
    const TFormClass *browserClass = GetFormClass(QStringLiteral("TFormBrowser"));
    const QString filterName = node->FilterName();
    // The node's filter name carries the help address only while the browser is open. The
    // destructor puts the old one back on every way out, exceptions included, and runs after the
    // browser, declared later, is destroyed.
    struct Restore
    {
        TpdTree *n;
        QString f;
        ~Restore() { n->SetFilterName(f); }
    } restore{node, filterName};
    node->SetFilterName(GetHelpURL());
    // This section name keeps the help window from storing any state.
    std::unique_ptr<QObject> o(browserClass->Create(nullptr, TempForCaption));
    auto *browser = qobject_cast<TFormBase *>(o.get());
    browser->Tree = node;
    browser->setWindowTitle(QStringLiteral("Справка - ") + windowTitle());
    browser->exec();
}

bool TFormBase::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 || Event->key() == Qt::Key_Help) {
        ShowHelp();
        return true;
    }
    return false;
}

bool TFormBase::FormKeyPress(QKeyEvent *Event)
{
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (!enter || IgnoreEnterKey() || (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Enter on a button presses it, whatever its default: Enter through the
    // fields reaches OK, and Enter there is OK.
    if (auto *button = qobject_cast<QPushButton *>(focus); button && button->isEnabled()) {
        button->click();
        return true;
    }
    // Without focus there is nothing to move on from, and multi-line editors need Enter for a new
    // line.
    if (!focus || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus))
        return false;
    // Grids, and editors inside them, take Enter themselves (it posts an editor's value).
    for (QWidget *p = focus; p && p != this; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<GridView *>(p))
            return false;
    // A dialog with a default button lets Enter press it.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisible() && b->isEnabled())
            return false;
    // Shift+Enter moves backwards.
    SelectNextControl(!(Event->modifiers() & Qt::ShiftModifier));
    return true;
}

void TFormBase::CloseWith(int Result)
{
    // Set before close(), because closeEvent runs inside that call and reads it. If the window is
    // still visible afterwards the close was refused, and the result is cleared so that a later
    // plain close does not inherit it.
    m_modalResult = Result;
    close();
    if (isVisible())
        m_modalResult = 0;
}

// QDialog would hide the window directly; going through CloseWith makes the close query run first.
void TFormBase::done(int Result) { CloseWith(Result); }

void TFormBase::accept() { CloseWith(1); }

// Gives 2 and not QDialog's own 0, since 0 here means a close without a chosen result.
void TFormBase::reject()
{
    // Esc does not close a child window of the main window.
    if (!m_mdi)
        CloseWith(2);
}

void TFormBase::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // "AsDesigned": a developer's look at the window, without its own create, show and close handling.
    if (Event->spontaneous() || property("AsDesigned").toBool())
        return;
    // Drops the leading letter, so TFormBrowser is named FormBrowser. GetHelpURL builds the page
    // name from this.
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(metaObject()->className()).mid(1));
    if (!m_created) {
        // Set before the call, so a FormCreate that causes another show event is not run twice.
        m_created = true;
        FormCreate();
    }
    // A window shown again must not start with the result of its last closing.
    m_modalResult = 0;
    FormShow();
}

void TFormBase::closeEvent(QCloseEvent *Event)
{
    // Closing again what is closed already (or was never shown) asks nothing.
    if (m_closing || !isVisible() || property("AsDesigned").toBool()) {
        Event->accept();
        return;
    }
    int result = m_modalResult;
    // Stays false when the query throws, so an exception keeps the window open; EAbort does so
    // without a message.
    bool allowed = false;
    try {
        allowed = FormCloseQuery(result);
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
    if (!allowed) {
        Event->ignore();
        return;
    }
    // A close() called from within FormClose is then accepted at once instead of asking and saving
    // again.
    m_closing = true;
    m_modalResult = result;
    try {
        FormClose();
    } catch (const EVeltraError &e) {
        // Failing to save the state is reported but does not stop the closing.
        Ui().message(e.message(), UiMessageKind::Error);
    }
    // The query may have changed the result; exec() returns the one set here.
    setResult(result);
    Event->accept();
    m_closing = false;
    // A child window closed by itself takes its frame along.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        QTimer::singleShot(0, frame, [frame] {
            // The zero timer lets this close event finish first. The frame is the timer's context,
            // so nothing runs if it is gone by then, and a frame already closed is left alone.
            if (frame->isVisible())
                frame->close();
        });
}

TFormBase *FormOf(QWidget *Widget)
{
    // The form test comes before the window test because a form can be a top-level window itself.
    // Another kind of window ends the search, so a message box owned by a form does not count as
    // part of it.
    for (QWidget *w = Widget; w; w = w->parentWidget()) {
        if (auto *f = qobject_cast<TFormBase *>(w))
            return f;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}
