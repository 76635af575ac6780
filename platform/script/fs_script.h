#pragma once
// The report-script engine: an interpreter of a Pascal-like script language.
//
// SQL script files, filter scripts, tree and bookmark scripts and report scripts
// run on it. A script is compiled once into a tree and may be executed many
// times. The host declares variables by name, type name and value, compiles
// (an error gives a message and a "line:column" position), executes and reads
// variables back, usually "Result".
//
// Function modules add functions to every script: a module declares its
// functions on the global unit by declaration text, category and description;
// a call reaches the module's callback with the upper-cased name and the
// argument values in declaration order. A script sees the global unit through
// its parent (by default every new script has the global unit as parent).
//
// Objects of the program are reachable from scripts through their published
// properties (Q_PROPERTY) and invokable methods (Q_INVOKABLE or public slots):
// obj.Prop, obj.Prop := v, obj.Method(a, b). Names are case-insensitive.
//
// Bad scripts never crash or hang the program: an instruction budget stops
// endless loops, deep recursion is refused, a cap on the memory a run holds
// ends scripts that grow without end, and every error carries its position.
#include "veltra_error.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;
class TfsScript;

// The process-wide unit that holds the functions of the registered modules.
TfsScript *fsGlobalUnit();

// Number and date texts (FloatToStr, FormatFloat, Format, DateToStr,
// FormatDateTime, implicit conversions) follow the program's conventions
// (conventions.h).

// A compile or run-time error of a script. message() is the text followed by
// the position, text() the text alone, position() "line:column".
class EfsScriptError : public EVeltraError
{
public:
    EfsScriptError(const QString &text, int line, int column);
    const QString &text() const { return m_text; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    QString position() const;

private:
    QString m_text;
    int m_line;
    int m_column;
};

// A module function's body: receives the upper-cased function name and the
// arguments in declaration order (missing ones filled with their defaults,
// each converted to the declared parameter type), returns the result
// (ignored for procedures).
using TfsCallMethod = std::function<QVariant(const QString &methodName, const QVariantList &args)>;

struct TfsFunctionInfo
{
    QString name;        // as declared
    QString declaration; // the declaration text as given
    QString category;
    QString description;
};

// Declares the functions of one module on the unit it is given.
using TfsModuleDeclare = std::function<void(TfsScript &unit)>;

// Adds a function module to the engine's list (a module of the same name is
// replaced). The global unit declares the functions of every listed module the
// next time it is used.
void fsAddModule(const QString &moduleName, TfsModuleDeclare declare);
void fsRemoveModule(const QString &moduleName);
QStringList fsModuleNames();

// Classes a script can create with ClassName.Create (TStringList is built in).
// Objects a script creates belong to the script: they are freed by Free, or
// when the last reference to them goes.
using TfsClassFactory = std::function<QObject *()>;
void fsRegisterClass(const QString &className, TfsClassFactory factory);
void fsUnregisterClass(const QString &className);

class TfsScript
{
public:
    explicit TfsScript(TfsScript *parent = fsGlobalUnit());
    ~TfsScript();
    TfsScript(const TfsScript &) = delete;
    TfsScript &operator=(const TfsScript &) = delete;

    // The unit whose variables and functions the script sees besides its own.
    TfsScript *parent() const;
    void setParent(TfsScript *parent);

    // The script text.
    void setText(const QString &text);
    void setLines(const QStringList &lines);
    QString text() const;
    QStringList lines() const;

    // Forgets the text, the variables, the methods and the compiled code.
    void clear();

    // Declares a variable (again: replaces its type and value). Type names are
    // those of the language (Integer, Int64, Double, Extended, Currency, String,
    // Boolean, TDateTime, Variant, TStringList ...) in any letter case; an
    // unknown type name declares a Variant. A value that does not convert to
    // the type gives the type's empty value. QVariantList and QStringList
    // values become arrays, QObject pointers objects, QDate and QDateTime dates.
    void addVariable(const QString &name, const QString &typeName, const QVariant &value = QVariant());
    // A constant: like a variable that the script cannot assign.
    void addConstant(const QString &name, const QString &typeName, const QVariant &value);
    // An object of the program (not owned by the script).
    void addObject(const QString &name, QObject *object);
    // Sets the value of a declared variable (host or script global); false
    // when there is none.
    bool setVariable(const QString &name, const QVariant &value);
    bool hasVariable(const QString &name) const;
    // The host variables and constants in the order they were declared, with
    // their type names as declared; isDate for the date and time types.
    struct VariableInfo
    {
        QString name;
        QString typeName;
        bool isDate = false;
    };
    QList<VariableInfo> hostVariables() const;
    // The value of a variable: host variables, and after compiling also the
    // script's global variables; an invalid QVariant when there is none.
    // Dates come back as TDateTime doubles, arrays as QVariantList, objects as
    // QObject pointers, Null as a null QVariant of type nullptr_t.
    QVariant variable(const QString &name) const;
    // The variable's value as the script would write it (VarToStr): empty for
    // Null, unset and unknown variables.
    QString variableText(const QString &name) const;

    // Declares a function of this unit by its declaration text, for example
    // "function fwRoundTo(e: Extended, to: Integer): Extended". Parameters are
    // separated by ";" or ","; default values are allowed; a missing or unknown
    // type is Variant. Throws EVeltraError when the text is no declaration.
    void addMethod(const QString &declaration, TfsCallMethod call,
                   const QString &category = QString(), const QString &description = QString());
    QList<TfsFunctionInfo> functions() const;

    // Compiles the text; false with errorMsg() and errorPos() on failure.
    bool compile();
    bool isCompiled() const;
    // Runs the compiled script (compiling first when needed). Script errors
    // raise EfsScriptError; exceptions raised by the program's functions and
    // objects pass on unchanged (errorPos() then tells where they happened).
    void execute();
    // Calls a procedure or function the script declares.
    QVariant callFunction(const QString &name, const QVariantList &args = QVariantList());
    // Evaluates an expression in the scope of the script's globals.
    QVariant evaluate(const QString &expression);

    QString errorMsg() const;
    QString errorPos() const; // "line:column", empty when there is no error
    int errorLine() const;
    int errorColumn() const;

    // Limits. The step budget counts statements, loop turns and calls of one
    // execute(); 0 means the default. The call depth limits recursion.
    void setMaxSteps(qint64 steps);
    qint64 maxSteps() const;
    void setMaxCallDepth(int depth);
    int maxCallDepth() const;
    // The memory one run may hold in texts, arrays and string lists, in bytes;
    // 0 means the default.
    void setMaxMemory(qint64 bytes);
    qint64 maxMemory() const;
    static constexpr qint64 kDefaultMaxSteps = 10'000'000;
    static constexpr int kDefaultMaxCallDepth = 1000;
    static constexpr qint64 kDefaultMaxMemory = 512LL * 1024 * 1024;

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// An expression compiled once in the scope of a script and evaluated many
// times (report texts evaluate the same expressions for every row). It is
// compiled again when its script is. Unlike TfsScript::evaluate, dates come
// back as QDateTime, so that the caller can tell them from numbers.
class TfsExpression
{
public:
    // Compiles the script when needed, then the expression; a compile error
    // raises EfsScriptError.
    TfsExpression(TfsScript &script, const QString &text);
    ~TfsExpression();
    TfsExpression(const TfsExpression &) = delete;
    TfsExpression &operator=(const TfsExpression &) = delete;

    const QString &text() const;
    QVariant evaluate();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
