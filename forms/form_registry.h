#pragma once
// The process-wide registries of window classes: the form-class registry,
// from which the shell finds the window named by a task-tree node (loading the
// node's modules on demand), and the registry of reference-book edit dialogs.
//
// A window class is known by its TFormClass, the class reference of the
// window layer: its meta-object, its class functions and its virtual
// constructors. The window layer fills it (TFormClass::Of<T>() in form_base.h);
// this part needs no widgets, so domain code can read names and captions.
#include "veltra_error.h"
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <functional>

class QLibrary;
class TpdTree;
struct TChooseRequest;

// The run entries of a report window class, by which a report is opened
// for given documents without a task-tree node (the order of the arguments
// is the callers' contract; what Key, Info and the extras mean is each
// report kind's own). Ids holds one document identifier or an array of them.
using TRunReportProc = std::function<void(const QVariant &Ids, bool Modal, TpdTree *Tree, const QString &FilePath,
                                          int Mode, const QVariant &AddData, const QString &Key, const QString &Info,
                                          const QString &Extra1, const QString &Extra2)>;
// RunReport with a number of the caller's between AddData and Key.
using TRunReportExProc =
    std::function<void(const QVariant &Ids, bool Modal, TpdTree *Tree, const QString &FilePath, int Mode,
                       const QVariant &AddData, int Number, const QString &Key, const QString &Info,
                       const QString &Extra1, const QString &Extra2)>;
// A report exported without a window: RunReportEx's arguments (the flag and
// the number are the caller's), then whether the export asks for its file,
// the folder and the file name without extension.
using TRunReportForNodeProc =
    std::function<void(const QVariant &Ids, bool Flag, TpdTree *Tree, const QString &FilePath, int Mode,
                       const QVariant &AddData, int Number, const QString &Key, const QString &Info,
                       const QString &Extra1, const QString &Extra2, bool ShowDialog, const QString &Folder,
                       const QString &FileName)>;

struct TFormClass
{
    const QMetaObject *Meta = nullptr;

    // Class functions: answered without a window.
    std::function<int()> GetTreeNum;
    std::function<QString()> GetPackageName;
    std::function<QString()> GetRevision;
    std::function<const QMetaObject *()> GetPDClass;
    std::function<const QMetaObject *()> GetPDListClass;
    // List windows: the list modes they answer themselves (every one is opened
    // by the tests of a whole installation).
    std::function<QList<int>()> GetListModes;

    // Virtual constructors. Create makes the window with its registry section
    // ("DEF" for dialogs, "temp_for_caption" for windows that keep nothing);
    // CreateMDI makes the child window of the main window for a task-tree node.
    std::function<QObject *(QObject *Owner, const QString &Section)> Create;
    std::function<QObject *(QObject *Owner, TpdTree *Tree, const QString &Caption)> CreateMDI;
    // List windows that can serve as choosers fill this (the reference-book
    // choosers of form_services.h go through it); empty for other windows.
    std::function<bool(TChooseRequest &Request)> Choose;

    // Report windows: the run entries a report kind implements (static
    // RunReport, RunReportEx, RunReportForNode of the class); empty where the
    // class has none.
    TRunReportProc RunReport;
    TRunReportExProc RunReportEx;
    TRunReportForNodeProc RunReportForNode;

    QString ClassName() const { return QString::fromLatin1(Meta->className()); }
    // Whether the window class is ClassName or derives from it.
    bool InheritsFrom(const char *ClassName) const;
};

// Raised for duplicate registrations and modules loaded twice.
class EFilerError : public EVeltraError
{
public:
    using EVeltraError::EVeltraError;
};

// Raised when a class name asked for is not registered.
class EClassNotFound : public EVeltraError
{
public:
    using EVeltraError::EVeltraError;
};

// ---- form-class registry

// Raises EFilerError "Класс <name> уже зарегистрирован" for a name registered already.
void RegisterFormClass(const TFormClass *FormClass, const QString &Caption);
// Removes the class; its caption line stays.
void UnregisterFormClass(const TFormClass *FormClass);
// The class of that name (ASCII letter case ignored), null when absent.
const TFormClass *FindFormClass(const QString &ClassName);
// FindFormClass, raising EClassNotFound "Класс <name> не найден" when absent.
const TFormClass *GetFormClass(const QString &ClassName);
[[noreturn]] void FormClassNotFound(const QString &ClassName);
// The registered classes in registration order.
QList<const TFormClass *> FormClassList();
// The caption list: "class name=caption" lines in registration order.
QStringList FormClassCaptions();
QString GetFormClassCaption(const QString &ClassName);

// ---- modules named by task-tree nodes

// The module loaded already under that module text (letter case ignored), null when none.
QLibrary *FindFormModule(const QString &ModuleText);
// Loads the modules of a node's module text (one name, or a comma list) and
// returns the last handle obtained. A text loaded before raises EFilerError
// "Библиотека <text> уже зарегистрирована". Items are bare module names of
// the "plugins" folder (form_modules.h); a package (".bpl") that fails to load
// raises the loader's error, a library that fails is skipped.
QLibrary *LoadFormModule(const QString &ModuleText);
// The window class of a node: its Form, loading its Dll when the class is
// missing, else the stand-in registered for that name; null without a node
// or when the class stays unknown.
const TFormClass *GetTreeNodeFormClass(TpdTree *Tree);
// A window that opens the nodes naming ClassName as long as no class of
// that name is registered (a window that is yet to be built).
void RegisterFormClassStandIn(const QString &ClassName, const TFormClass *StandIn);

// ---- registry of reference-book dialogs

// Raises EFilerError "Класс <name> уже зарегистрирован" for a name present already.
void RegisterBaseDialogForm(const TFormClass *FormClass, const QString &Caption);
void UnregisterBaseDialogForm(const TFormClass *FormClass);
// An empty Name: null when Silent, else "Не подвязана диалоговая форма.";
// an unknown Name: null when Silent, else "Форма <Name> не найдена \r\nили не
// загружена соответствующая библиотека.".
const TFormClass *FindBaseDialogForm(const QString &Name, bool Silent);
QList<const TFormClass *> BaseDialogFormList();
QStringList BaseDialogFormCaptions();

// ---- registry of report and print-form classes

// Raises EFilerError "Класс <name> уже зарегистрирован" for a class name
// registered already (whatever module registers it). Print forms register
// with an empty caption.
void RegisterReportClass(const TFormClass *ReportClass, const QString &Caption);
void UnregisterReportClass(const TFormClass *ReportClass);
// The first class of that name in registration order (letter case
// ignored); null when absent.
const TFormClass *FindReportClass(const QString &ClassName);
// FindReportClass, raising EClassNotFound "Класс <name> не найден" when absent.
const TFormClass *GetReportClass(const QString &ClassName);
QList<const TFormClass *> ReportClassList();
// "class name=caption" lines in registration order.
QStringList ReportClassCaptions();
QString GetReportClassCaption(const QString &ClassName);
// The class browser fills in missing captions.
void SetReportClassCaption(const QString &ClassName, const QString &Caption);
