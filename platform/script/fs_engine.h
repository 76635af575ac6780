#pragma once
// Inner parts of the script engine: the compiled tree, the execution context,
// the standard functions and the bridge to QObject (internal).
#include "fs_script.h"
#include "fs_value.h"
#include <QHash>
#include <memory>
#include <vector>

class QMetaObject;

namespace fs {

struct Pos
{
    int line = 0;
    int col = 0;
};

struct Exec;

// ---- expressions and statements -------------------------------------------

struct Expr
{
    Pos pos;
    int depth = 1; // height of the tree below, guards the C++ stack
    virtual ~Expr() = default;
    virtual Value eval(Exec &ex) const = 0;
    // Storage of the value when it is a variable (or an element of one).
    virtual Value *ref(Exec &) const { return nullptr; }
    virtual bool assignable() const { return false; }
    virtual void assign(Exec &ex, Value v) const;
    virtual bool isLiteral() const { return false; }
    // The declared type when the compiler knows it (variables, record fields,
    // elements of typed arrays), else null.
    virtual TypePtr staticType() const { return nullptr; }
};
using ExprPtr = std::unique_ptr<Expr>;

enum class Flow { Normal, Break, Continue, Exit };

struct Stmt
{
    Pos pos;
    virtual ~Stmt() = default;
    virtual Flow exec(Exec &ex) const = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

// ---- declarations ----------------------------------------------------------

struct VarSlot
{
    QString name;
    TypePtr type;
    Value value;
    Value initial;     // value at the start of every run (script globals)
    bool isConst = false;
};
using SlotPtr = std::shared_ptr<VarSlot>;

struct ParamDef
{
    QString name;
    QString upper;
    TypePtr type;
    bool byRef = false;
    bool hasDefault = false;
    Value defaultValue;
};

struct FunctionDef
{
    QString name;
    QString upper;
    std::vector<ParamDef> params;
    TypePtr result;
    bool isFunction = false;
    int frameSize = 0;
    int resultSlot = -1;
    std::vector<std::pair<int, Value>> localInits; // slot → initial value (locals and result)
    StmtPtr body;
    Pos pos;
    bool defined = false;
    int level = 1; // 1 for the script's own functions, 2 for those nested in them ...
    int minArgs() const;
};
using FuncPtr = std::shared_ptr<FunctionDef>;

// Lexical levels of nested functions a script may have.
constexpr int kMaxFunctionLevel = 16;

struct MethodDef
{
    QString name;
    QString upper;
    QString declaration;
    QString category;
    QString description;
    std::vector<ParamDef> params;
    TypePtr result;
    bool isFunction = false;
    TfsCallMethod call;
    int minArgs() const;
};
using MethodPtr = std::shared_ptr<MethodDef>;

// A compiled script.
struct Program
{
    std::vector<SlotPtr> globals;          // declared by the script, reset on every run
    QHash<QString, SlotPtr> globalByName;  // upper-case name → slot
    QHash<QString, FuncPtr> functions;     // upper-case name → function (the script's own level)
    std::vector<FuncPtr> functionList;     // every function, nested ones too
    QHash<QString, TypePtr> types;         // types the script declares
    StmtPtr main;
    std::vector<std::shared_ptr<Program>> parents; // programs of parents this one calls into
};
using ProgramPtr = std::shared_ptr<Program>;

// ---- execution --------------------------------------------------------------

struct Exec
{
    Value *frame = nullptr;
    // The frame of the latest call of each lexical level: a nested function
    // reaches the variables of the functions around it through them.
    Value *display[kMaxFunctionLevel + 1] = {};
    // Frames of the calls under way, for measuring the memory they hold.
    std::vector<std::pair<const Value *, int>> frames;
    MemoryMeter *meter = nullptr;
    qint64 steps = 0;
    qint64 maxSteps = TfsScript::kDefaultMaxSteps;
    int depth = 0;
    int maxDepth = TfsScript::kDefaultMaxCallDepth;
    const char *stackLimit = nullptr;
    Pos pos;
    int exceptDepth = 0;
    std::vector<QString> exceptionMessages;

    // Storing a value counts what it holds against the memory cap.
    void charge(const Value &v)
    {
        if (meter && v.type() >= Value::String)
            meter->charge(storedSize(v));
    }

    void tick()
    {
        if (++steps > maxSteps)
            budgetExceeded();
    }
    [[noreturn]] void budgetExceeded();
    void checkStack();
};

// The lowest address the stack may reach while a script runs on this thread.
const char *stackLimitForThisThread();
[[noreturn]] void fatal(const QString &msg);

inline Flow runStmt(Exec &ex, const Stmt *s)
{
    ex.tick();
    ex.pos = s->pos;
    return s->exec(ex);
}

// args holds n values; by-reference arguments come back in it.
Value callUser(Exec &ex, const FunctionDef &fn, Value *args, size_t n);

// A few values on the stack, more on the heap: a call's arguments and locals
// without an allocation in the common case.
template <size_t N> class SmallValues
{
public:
    explicit SmallValues(size_t n) : m_n(n)
    {
        if (n > N) {
            m_heap.resize(n);
            m_p = m_heap.data();
        }
    }
    Value *data() { return m_p; }
    Value &operator[](size_t i) { return m_p[i]; }
    size_t size() const { return m_n; }

private:
    Value m_inline[N];
    std::vector<Value> m_heap;
    Value *m_p = m_inline;
    size_t m_n;
};

// ---- standard functions -----------------------------------------------------

struct Builtin
{
    const char *name;
    int minArgs;
    int maxArgs;        // -1: any number
    unsigned varMask;   // bit i set: argument i is passed by reference
    bool isFunction;
    Value (*fn)(Exec &ex, Value *args, int n);
};
const Builtin *findBuiltin(const QString &upper);
// The values of an array of const (Format's arguments) for the program.
QVariantList formatArgs(const Value &v);
bool findBuiltinConstant(const QString &upper, Value &out);

// ---- objects ----------------------------------------------------------------

bool hasClass(const QString &upper);
QObject *createObject(const QString &upper);

// Exception classes a script may raise and catch by name ("on E: EConvertError
// do"): Exception and the library's kinds below it.
bool isExceptionClass(const QString &upper);
// Whether an exception of class raised (empty: Exception) is one of handler.
bool exceptionIs(const QString &raised, const QString &handlerUpper);
// The class name a script sees (ClassName).
QString scriptClassName(const QObject *o);
// obj is ClassName: the object's class or one of its bases carries the name.
bool objectIs(const Value &v, const QString &classUpper);
// Whether the object (or record) has a property, field or method of the name.
bool hasMember(const Value &base, const QString &name);
// Reads a field of a record by name.
Value recordField(const Value &base, const QString &name);

// Per-node cache of a member look-up.
struct MemberCache
{
    const QMetaObject *mo = nullptr;
    int index = -1;
    int kind = 0; // 0 unknown, 1 property, 2 method
};

QObject *objectOf(const Value &v, const QString &member);
Value getMember(Exec &ex, const Value &base, const QString &name, MemberCache &cache);
void setMember(Exec &ex, const Value &base, const QString &name, const Value &v, MemberCache &cache);
Value callMember(Exec &ex, const Value &base, const QString &name, std::vector<Value> &args,
                 MemberCache &cache);
// obj[i] (default indexed property) and obj.Name[i]; name empty for the default.
Value getIndexed(Exec &ex, const Value &base, const QString &name, const std::vector<Value> &index);
void setIndexed(Exec &ex, const Value &base, const QString &name, const std::vector<Value> &index,
                const Value &v);

} // namespace fs

struct TfsScript::Impl
{
    TfsScript *self = nullptr;
    TfsScript *parent = nullptr;
    QString text;
    QHash<QString, fs::SlotPtr> vars; // host variables by upper-case name
    QList<fs::SlotPtr> varOrder;
    QHash<QString, fs::MethodPtr> methods;
    QList<fs::MethodPtr> methodOrder;
    bool isGlobalUnit = false;
    int moduleVersion = -1;
    QSet<QString> moduleMethods;

    fs::ProgramPtr program;
    bool compiled = false;
    bool globalsReady = false;
    bool running = false;
    QString errorMsg;
    int errorLine = 0;
    int errorCol = 0;
    qint64 maxSteps = TfsScript::kDefaultMaxSteps;
    int maxDepth = TfsScript::kDefaultMaxCallDepth;
    qint64 maxMemory = TfsScript::kDefaultMaxMemory;

    void ensureFresh();
    void invalidate();
    void initGlobals();
    void setError(const QString &msg, int line, int col);
    void prepareExec(fs::Exec &ex) const;
    template <typename F> void guarded(fs::Exec &ex, F &&body);
};

namespace fs {
// Compiles the text of a script into its program; false with the error set.
bool compileScript(TfsScript::Impl &s);
// Compiles an expression in the scope of a compiled script.
ExprPtr compileExpression(TfsScript::Impl &s, const QString &text);
// Parses a function declaration of a module.
MethodPtr parseMethodDeclaration(const QString &declaration);
} // namespace fs
