#pragma once
// TFormBase, the root of every window that shows or edits data, and
// TFormBaseMDI, the base of plain child windows of the main window.
//
// A window class declares its class functions as static members (each
// descendant that changes one declares it again, calling its parent's) and
// VELTRA_FORM(Class) in its body; TFormClassOf<Class>() is then its class
// reference for the registries:
//
//   class TFormClassBrowser : public TFormBase {
//       Q_OBJECT
//       VELTRA_FORM(TFormClassBrowser)
//   public:
//       TFormClassBrowser(QWidget *AOwner, const QString &Section);
//       static int GetTreeNum() { return 6106; }
//       static QString GetRevision() { return TFormBase::GetRevision() + "$Revision:1.0$"; }
//   };
//   RegisterFormClass(TFormClassOf<TFormClassBrowser>(), caption);
//
// Every window keeps its state per user in the registry under
// FormRegistryRoot() + "\" + class name + section ("MDI" for windows of the
// task tree, "DEF" for dialogs), inside "\Config", and throws it away when the
// class's revision text changes; the section "temp_for_caption" keeps nothing.
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list.h"
#include "sys_tree.h"
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <memory>

class QKeyEvent;
class QSettings;

// The registry key of one window and the values kept in it.
class TFormStorage
{
public:
    explicit TFormStorage(const QString &Key);
    ~TFormStorage();
    // The key as the registry names it: "Software\Tarviso\Велтра 3\<user>\<class><section>".
    QString Key() const { return m_key; }
    // Names are relative to the key, with "\" between levels ("Config\Version").
    QVariant Value(const QString &Name, const QVariant &Default = QVariant()) const;
    void SetValue(const QString &Name, const QVariant &Value);
    bool Contains(const QString &Name) const;
    // Erases a section with everything in it.
    void EraseSection(const QString &Name);
    QStringList ChildKeys(const QString &Section) const;

private:
    QString path(const QString &Name) const;
    QString m_key;
    std::unique_ptr<QSettings> m_settings;
};

// The visual styles of STYLE_CONTROLLER.
enum class TStyleController { Standart = 0, Flat = 1, Gradient = 2, Real = 3, Web = 4 };

class TFormBase : public QDialog
{
    Q_OBJECT
public:
    inline static const QString TempForCaption = QStringLiteral("temp_for_caption");

    TFormBase(QWidget *AOwner, const QString &Section);
    ~TFormBase() override;

    // ---- class functions (see the header comment)
    static const QMetaObject *GetPDClass() { return &TPDObject::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TPDList::staticMetaObject; }
    static int GetTreeNum() { return 0; }
    // The list modes the window builds its list for itself (CreateListForMode).
    static QList<int> GetListModes() { return {}; }
    static QString GetPackageName() { return QString(); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.3$ "); }
    // The class reference of the window's own class.
    virtual const TFormClass *FormClass() const;
    // The revision text without "Revision:" and "$", trimmed: what the stored state is compared with.
    static QString TrimRevision(const QString &Revision);

    // ---- virtual operations
    // The layout of the named list sheet into the stored state, and back.
    virtual void SaveLayout(const QString &Name) {}
    virtual void LoadLayout(const QString &Name) {}
    // The current list sheet whose layout goes with the stored state; empty: nothing to save.
    virtual QString GetLayoutName() const { return QString(); }
    // True keeps Enter from moving the focus.
    virtual bool IgnoreEnterKey() const { return false; }
    // The address of the window's help page.
    virtual QString GetHelpURL() const;
    // What CreateMDI does after creating the window: the node, the child-window style.
    virtual void InitMDI(TpdTree *ATree, const QString &Caption);
    // The shell calls it each time it opens the window or brings it to the front.
    virtual void AfterOpenMDI() {}
    // Re-reads captions from the localised strings.
    virtual void ApplyLangResource() {}

    // Moves the focus to the next (or previous) control as Tab does.
    void SelectNextControl(bool Forward = true);

    // The node the window was opened for (null when not opened from the tree).
    QPointer<TpdTree> Tree;
    QString Section() const { return m_section; }
    bool IsMDIChild() const { return m_mdi; }
    // Null with the section "temp_for_caption".
    TFormStorage *Storage() const { return m_storage.get(); }
    // Properties kept with the state: "objectName.property" of a child, or a
    // property of the window itself.
    QStringList SavedProperties;
    TStyleController StyleController() const { return m_style; }

    // Closes the window with a modal result; the close query runs first.
    void CloseWith(int ModalResult);
    int ModalResult() const { return m_modalResult; }

    // The key handling of the window, which sees keys before its controls.
    // True consumes the key.
    virtual bool FormKeyDown(QKeyEvent *Event);
    virtual bool FormKeyPress(QKeyEvent *Event);

    // The colour of the current visual style (written by every window when shown).
    static QColor StyleColor();

public slots:
    void done(int Result) override;
    void accept() override;
    void reject() override;

protected:
    // Runs once, the first time the window is shown, before FormShow: scaling.
    virtual void FormCreate();
    // Revision check and stored state, language file, visual style.
    virtual void FormShow();
    // Whether the window may close with ModalResult (which it may change).
    virtual bool FormCloseQuery(int &ModalResult) { return true; }
    // The window closes: the stored state is written.
    virtual void FormClose();
    // Help for the window (F1).
    void ShowHelp();

    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

    void restoreProperties();
    void saveProperties();

private:
    void applyStyle();
    QString m_section;
    bool m_mdi = false;
    bool m_created = false;
    bool m_closing = false;
    int m_modalResult = 0;
    TStyleController m_style = TStyleController::Standart;
    std::unique_ptr<TFormStorage> m_storage;
};

// The class reference of window class T: its meta-object, its class functions,
// its virtual constructors and, for list windows with a static ShowChooser
// (or a ChooseFromClass that is told the class), the chooser.
template <class T> const TFormClass *TFormClassOf()
{
    static const TFormClass c = [] {
        TFormClass f;
        f.Meta = &T::staticMetaObject;
        f.GetTreeNum = &T::GetTreeNum;
        f.GetPackageName = &T::GetPackageName;
        f.GetRevision = &T::GetRevision;
        f.GetPDClass = &T::GetPDClass;
        f.GetPDListClass = &T::GetPDListClass;
        f.GetListModes = &T::GetListModes;
        f.Create = [](QObject *Owner, const QString &Section) -> QObject * {
            return new T(qobject_cast<QWidget *>(Owner), Section);
        };
        f.CreateMDI = [](QObject *Owner, TpdTree *Tree, const QString &Caption) -> QObject * {
            std::unique_ptr<T> w(new T(qobject_cast<QWidget *>(Owner), QStringLiteral("MDI")));
            w->InitMDI(Tree, Caption);
            return w.release();
        };
        if constexpr (requires(TChooseRequest &r) { T::ShowChooser(r); })
            f.Choose = [](TChooseRequest &r) { return T::ShowChooser(r); };
        else if constexpr (requires(const TFormClass *k, TChooseRequest &r) { T::ChooseFromClass(k, r); })
            f.Choose = [](TChooseRequest &r) { return T::ChooseFromClass(TFormClassOf<T>(), r); };
        // A run entry declared as RunReportOf (RunReportExOf, RunReportForNodeOf)
        // is told the class it runs for, as a class function inherited by
        // descendants knows its class.
        if constexpr (requires { TRunReportProc(&T::RunReport); })
            f.RunReport = &T::RunReport;
        else if constexpr (requires { &T::RunReportOf; })
            f.RunReport = [](auto &&...a) { T::RunReportOf(TFormClassOf<T>(), a...); };
        if constexpr (requires { TRunReportExProc(&T::RunReportEx); })
            f.RunReportEx = &T::RunReportEx;
        else if constexpr (requires { &T::RunReportExOf; })
            f.RunReportEx = [](auto &&...a) { T::RunReportExOf(TFormClassOf<T>(), a...); };
        if constexpr (requires { TRunReportForNodeProc(&T::RunReportForNode); })
            f.RunReportForNode = &T::RunReportForNode;
        else if constexpr (requires { &T::RunReportForNodeOf; })
            f.RunReportForNode = [](auto &&...a) { T::RunReportForNodeOf(TFormClassOf<T>(), a...); };
        return f;
    }();
    return &c;
}

#define VELTRA_FORM(Class)                                                                                   \
public:                                                                                                      \
    const TFormClass *FormClass() const override { return TFormClassOf<Class>(); }                           \
                                                                                                             \
private:

// A plain child window of the main window: a TFormBase with its own layout.
class TFormBaseMDI : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseMDI)
public:
    TFormBaseMDI(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section) {}
};

// The window that holds Widget (the window itself or its MDI child frame).
TFormBase *FormOf(QWidget *Widget);
