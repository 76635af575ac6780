/*
 * Gives the host program its interface to scripts: it stores the text, variables and methods,
 * compiles when needed and runs the result. Most changes only mark the script as not compiled;
 * execute, callFunction and evaluate then compile, prepare the globals, set up a fresh Exec and
 * run inside guarded, which refuses re-entry, meters memory and records errors. Modules sit in a
 * process-wide registry under a mutex, and the global unit copies their methods whenever the
 * registry's version has moved on. TfsExpression keeps one compiled expression and rebuilds it
 * when the script's program changes.
 */
#include "fs_script.h"
#include "fs_engine.h"
#include <QMutex>
#include <QObject>
#include "fw_types.h"

using namespace fs;

// ---- errors -----------------------------------------------------------------------

namespace {
QString withPosition(const QString &text, int line, int column)
{
    if (line <= 0)
        return text;
    return QStringLiteral("%1 (позиция %2:%3)").arg(text).arg(line).arg(column);
}
} // namespace

// The base class gets the message with the position in it, while m_text keeps the bare text.
// guarded stores that bare text, so errorMsg() does not repeat what errorPos() gives.
EfsScriptError::EfsScriptError(const QString &text, int line, int column)
    : EVeltraError(withPosition(text, line, column)), m_text(text), m_line(line), m_column(column)
{
}

QString EfsScriptError::position() const
{
    return QStringLiteral("%1:%2").arg(m_line).arg(m_column);
}

// ---- modules ----------------------------------------------------------------------

namespace {

// Every access goes through the mutex. The list keeps the order of registration, which is the
// order in which ensureFresh runs the modules, so of two modules declaring the same method the
// later one wins.
struct ModuleRegistry
{
    QMutex mutex;
    QList<QPair<QString, TfsModuleDeclare>> modules;
    // Goes up with each change to the list; ensureFresh compares it with the version it last
    // copied.
    int version = 0;
};

// Created on first use, so modules can be registered from static initializers of other source
// files, whatever order those run in.
ModuleRegistry &registry()
{
    static ModuleRegistry r;
    return r;
}

// Set while ensureFresh runs the module functions. addMethod reads it to tell methods declared by
// modules from those added to the global unit directly. It is per thread, so other threads adding
// methods are not affected.
thread_local bool t_declaringModules = false;

} // namespace

// Only stores the function; it runs the next time the global unit is refreshed. A known name keeps
// its place in the list and gets the new function.
void fsAddModule(const QString &moduleName, TfsModuleDeclare declare)
{
    ModuleRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (auto &m : r.modules) {
        if (m.first == moduleName) {
            m.second = std::move(declare);
            ++r.version;
            return;
        }
    }
    r.modules.append({moduleName, std::move(declare)});
    ++r.version;
}

// An unknown name changes nothing and leaves the version alone, so it causes no refresh.
void fsRemoveModule(const QString &moduleName)
{
    ModuleRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (qsizetype i = 0; i < r.modules.size(); ++i) {
        if (r.modules.at(i).first == moduleName) {
            r.modules.removeAt(i);
            ++r.version;
            return;
        }
    }
}

QStringList fsModuleNames()
{
    ModuleRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList names;
    for (const auto &m : r.modules)
        names << m.first;
    return names;
}

TfsScript *fsGlobalUnit()
{
    static TfsScript *unit = [] {
        auto *u = new TfsScript(nullptr); // lives as long as the process
        u->impl()->isGlobalUnit = true;
        return u;
    }();
    // Kept outside the static initializer: a module function may itself call fsGlobalUnit, and
    // re-entering the initializer would be undefined behaviour.
    unit->impl()->ensureFresh();
    return unit;
}

// ---- the script's inner state -----------------------------------------------------------

void TfsScript::Impl::ensureFresh()
{
    // Other scripts take no methods from the registry, so callers may invoke this on any script in
    // a parent chain.
    if (!isGlobalUnit)
        return;
    ModuleRegistry &r = registry();
    QList<QPair<QString, TfsModuleDeclare>> modules;
    int version;
    {
        // The list is copied under the lock and the module functions run after it is released.
        // QMutex is not recursive, so a module function calling fsAddModule would otherwise
        // deadlock.
        QMutexLocker lock(&r.mutex);
        if (moduleVersion == r.version)
            return;
        modules = r.modules;
        version = r.version;
    }
    // All methods that came from modules go first, so those of a removed module disappear. Methods
    // added to the unit directly are not in moduleMethods and stay.
    for (const QString &name : std::as_const(moduleMethods)) {
        if (fs::MethodPtr m = methods.take(name))
            methodOrder.removeOne(m);
    }
    moduleMethods.clear();
    // Set before the modules run, so a nested call finds the versions equal and returns instead of
    // starting over.
    moduleVersion = version;
    // The destructor resets the flag even if a module function throws; otherwise later direct
    // additions would be taken for module methods.
    struct Flag
    {
        Flag() { t_declaringModules = true; }
        ~Flag() { t_declaringModules = false; }
    } flag;
    for (const auto &m : modules)
        if (m.second)
            m.second(*self);
}

// Leaves program in place, so the globals of the last run can still be read through variable().
// setText and clear drop it themselves.
void TfsScript::Impl::invalidate()
{
    compiled = false;
    globalsReady = false;
}

// Puts each script global back to its initial value. execute does this on every run; callFunction
// and evaluate only while globalsReady is false, so they see what earlier runs left in the
// globals.
void TfsScript::Impl::initGlobals()
{
    if (program)
        for (const SlotPtr &g : program->globals)
            g->value = g->initial;
    globalsReady = true;
}

void TfsScript::Impl::setError(const QString &msg, int line, int col)
{
    errorMsg = msg;
    errorLine = line;
    errorCol = col;
}

void TfsScript::Impl::prepareExec(Exec &ex) const
{
    // The limits must be set before the run starts. A value of zero or less stands for the
    // default.
    ex.maxSteps = maxSteps > 0 ? maxSteps : TfsScript::kDefaultMaxSteps;
    ex.maxDepth = maxDepth > 0 ? maxDepth : TfsScript::kDefaultMaxCallDepth;
    // Worked out for the calling thread, so an Exec has to be prepared on the thread that will run
    // it.
    ex.stackLimit = stackLimitForThisThread();
}

namespace {

// Measures what a run holds: the variables of the script, of its parents and
// of the host, and the frames of the calls under way.
class ScriptMeter : public MemoryMeter
{
public:
    ScriptMeter(qint64 limit, const TfsScript::Impl &script, const Exec &ex)
        : MemoryMeter(limit), m_script(script), m_ex(ex)
    {
    }

protected:
    qint64 reachable(qint64 &values) const override
    {
        // One set serves the whole walk, so sizeOf can recognise storage that it has already met
        // through another variable.
        QSet<const void *> seen;
        qint64 total = 0;
        // Goes up the parent chain, since a run can hold memory through the variables of its
        // parents too.
        for (const TfsScript::Impl *u = &m_script; u; u = u->parent ? u->parent->impl() : nullptr) {
            for (const SlotPtr &v : u->varOrder)
                total += sizeOf(v->value, seen, values);
            if (u->program)
                for (const SlotPtr &g : u->program->globals)
                    total += sizeOf(g->value, seen, values);
            if (u->parent && u->parent->impl() == &m_script)
                break;
        }
        // Each frame is a pointer to its first slot and the number of slots.
        for (const auto &f : m_ex.frames)
            for (int i = 0; i < f.second; ++i)
                total += sizeOf(f.first[i], seen, values);
        return total;
    }

private:
    const TfsScript::Impl &m_script;
    const Exec &m_ex;
};

} // namespace

// Runs body as the one active run of this script. Any failure is recorded for errorMsg() and
// errorPos() and then thrown on. ex must be prepared and its pos set beforehand, because errors
// are reported at ex.pos.
template <typename F>
void TfsScript::Impl::guarded(Exec &ex, F &&body)
{
    // Tested before the Running object exists. A refused inner call therefore neither clears the
    // flag of the outer run nor wipes its recorded error.
    if (running)
        raiseError(QStringLiteral("TfsScript: the script is already running"));
    struct Running
    {
        bool &flag;
        explicit Running(bool &f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } run(running);
    ScriptMeter meter(maxMemory > 0 ? maxMemory : TfsScript::kDefaultMaxMemory, *this, ex);
    // The meter lives on this stack frame, so ex is good for this one run; each caller makes a new
    // Exec.
    ex.meter = &meter;
    // a script that a program function runs from inside another keeps its own meter
    struct Metering
    {
        MemoryMeter *saved;
        explicit Metering(MemoryMeter *m) : saved(currentMeter()) { currentMeter() = m; }
        ~Metering() { currentMeter() = saved; }
    } metering(&meter);
    errorMsg.clear();
    errorLine = errorCol = 0;
    // The order of the handlers matters: EfsScriptError derives from EVeltraError and
    // std::bad_alloc from std::exception, so each must come before its base. The script's own
    // errors leave as EfsScriptError, while exceptions from program functions keep their type and
    // only have their position recorded.
    try {
        body();
    } catch (const RuntimeError &e) {
        setError(e.msg, ex.pos.line, ex.pos.col);
        throw EfsScriptError(e.msg, ex.pos.line, ex.pos.col);
    } catch (const FatalError &e) {
        setError(e.msg, ex.pos.line, ex.pos.col);
        throw EfsScriptError(e.msg, ex.pos.line, ex.pos.col);
    } catch (const EfsScriptError &e) {
        // Such an error, for example from another script run by a program function, already has a
        // position, which is kept in place of ex.pos.
        setError(e.text(), e.line(), e.column());
        throw;
    } catch (const EVeltraError &e) {
        setError(e.message(), ex.pos.line, ex.pos.col);
        throw;
    } catch (const std::bad_alloc &) {
        const QString msg = QStringLiteral("Недостаточно памяти для выполнения скрипта");
        setError(msg, ex.pos.line, ex.pos.col);
        throw EfsScriptError(msg, ex.pos.line, ex.pos.col);
    } catch (const std::exception &e) {
        setError(QString::fromUtf8(e.what()), ex.pos.line, ex.pos.col);
        throw;
    }
}

// ---- TfsScript -----------------------------------------------------------------------------------

TfsScript::TfsScript(TfsScript *parent) : d(std::make_unique<Impl>())
{
    // The back pointer lets ensureFresh hand the script itself to the module functions.
    d->self = this;
    d->parent = parent;
}

TfsScript::~TfsScript() = default;

TfsScript *TfsScript::parent() const
{
    return d->parent;
}

// Walks up from the new parent and raises before anything changes if it meets this script. If A is
// the parent of B, A.setParent(B) visits B, then A, and is refused. The loops over parents
// elsewhere rely on there being no cycle. Null detaches the script.
void TfsScript::setParent(TfsScript *parent)
{
    for (TfsScript *p = parent; p; p = p->impl()->parent)
        if (p == this)
            raiseError(QStringLiteral("TfsScript.SetParent: a script cannot be its own parent"));
    d->parent = parent;
    d->invalidate();
}

void TfsScript::setText(const QString &text)
{
    d->text = text;
    // The globals belong to the program, so they are gone from variable() until the next compile.
    // Variables added by the host stay.
    d->program.reset();
    d->invalidate();
}

void TfsScript::setLines(const QStringList &lines)
{
    setText(lines.join(QLatin1Char('\n')));
}

QString TfsScript::text() const
{
    return d->text;
}

QStringList TfsScript::lines() const
{
    // split would turn an empty text into one empty line; this gives no lines.
    return d->text.isEmpty() ? QStringList() : d->text.split(QLatin1Char('\n'));
}

void TfsScript::clear()
{
    d->text.clear();
    d->vars.clear();
    d->varOrder.clear();
    // The global unit keeps its module methods: while the registry's version is unchanged,
    // ensureFresh would not declare them again.
    if (d->isGlobalUnit) {
        QHash<QString, MethodPtr> keep;
        QList<MethodPtr> keepOrder;
        for (const MethodPtr &m : std::as_const(d->methodOrder))
            if (d->moduleMethods.contains(m->upper)) {
                keep.insert(m->upper, m);
                keepOrder << m;
            }
        d->methods = keep;
        d->methodOrder = keepOrder;
    } else {
        d->methods.clear();
        d->methodOrder.clear();
    }
    d->program.reset();
    d->invalidate();
    d->setError(QString(), 0, 0);
}

// Names are trimmed and compared in upper case, so " Total" and "TOTAL" are one variable.
void TfsScript::addVariable(const QString &name, const QString &typeName, const QVariant &value)
{
    const QString upper = name.trimmed().toUpper();
    if (upper.isEmpty())
        raiseError(QStringLiteral("TfsScript.AddVariable: empty variable name"));
    TypePtr type = typeByName(typeName);
    if (!type) {
        // An unknown type name is accepted and gets a type of its own carrying that name. It is
        // marked as an object only if the value holds a QObject pointer.
        auto v = std::make_shared<TypeInfo>();
        v->name = typeName;
        if (value.metaType().flags() & QMetaType::PointerToQObject)
            v->kind = TypeInfo::Object;
        type = v;
    }
    const Value v = coerceLenient(*type, fromQVariant(value));
    auto it = d->vars.find(upper);
    // An existing variable is refilled in its own slot. Compiled code refers to the slot (see
    // GlobalVarExpr), so it sees the new value without a recompile.
    if (it != d->vars.end()) {
        it.value()->type = type;
        it.value()->value = v;
        it.value()->isConst = false;
        return;
    }
    auto slot = std::make_shared<VarSlot>();
    slot->name = name.trimmed();
    slot->type = type;
    slot->value = v;
    d->vars.insert(upper, slot);
    d->varOrder << slot;
    // A new name can change what the text refers to, so the script must be compiled again.
    d->invalidate();
}

void TfsScript::addConstant(const QString &name, const QString &typeName, const QVariant &value)
{
    addVariable(name, typeName, value);
    // Set afterwards because addVariable clears the flag on an existing slot. The slot is sure to
    // be there, since addVariable has just filled or created it.
    d->vars.value(name.trimmed().toUpper())->isConst = true;
    d->invalidate();
}

// The type is named after the object's class, or TObject for null. The value is passed as a
// QObject pointer, so addVariable marks an unknown class as an object type.
void TfsScript::addObject(const QString &name, QObject *object)
{
    addVariable(name, object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("TObject"),
                QVariant::fromValue<QObject *>(object));
}

// Host variables are searched before the script's own globals. A global set here is put back to
// its initial value by the next execute. Returns false if neither has the name.
bool TfsScript::setVariable(const QString &name, const QVariant &value)
{
    const QString upper = name.trimmed().toUpper();
    SlotPtr slot = d->vars.value(upper);
    if (!slot && d->program)
        slot = d->program->globalByName.value(upper);
    if (!slot)
        return false;
    slot->value = coerceLenient(*slot->type, fromQVariant(value));
    return true;
}

QList<TfsScript::VariableInfo> TfsScript::hostVariables() const
{
    QList<VariableInfo> out;
    for (const SlotPtr &slot : std::as_const(d->varOrder))
        out.append({slot->name, slot->type->name, slot->type->kind == TypeInfo::DateTime});
    return out;
}

bool TfsScript::hasVariable(const QString &name) const
{
    const QString upper = name.trimmed().toUpper();
    return d->vars.contains(upper) || (d->program && d->program->globalByName.contains(upper));
}

// An unknown name and a value that cannot be converted both give an invalid QVariant; hasVariable
// tells them apart.
QVariant TfsScript::variable(const QString &name) const
{
    const QString upper = name.trimmed().toUpper();
    SlotPtr slot = d->vars.value(upper);
    if (!slot && d->program)
        slot = d->program->globalByName.value(upper);
    if (!slot)
        return QVariant();
    try {
        return toQVariant(slot->value);
    } catch (const RuntimeError &) {
        return QVariant();
    }
}

QString TfsScript::variableText(const QString &name) const
{
    const QString upper = name.trimmed().toUpper();
    SlotPtr slot = d->vars.value(upper);
    if (!slot && d->program)
        slot = d->program->globalByName.value(upper);
    if (!slot)
        return QString();
    try {
        return toText(slot->value);
    } catch (const RuntimeError &) {
        return QString();
    }
}

void TfsScript::addMethod(const QString &declaration, TfsCallMethod call, const QString &category,
                          const QString &description)
{
    MethodPtr m = parseMethodDeclaration(declaration);
    m->declaration = declaration;
    m->category = category;
    m->description = description;
    m->call = std::move(call);
    // A method of the same name is replaced, and the new one goes to the end of the order used by
    // functions().
    if (MethodPtr old = d->methods.take(m->upper))
        d->methodOrder.removeOne(old);
    d->methods.insert(m->upper, m);
    d->methodOrder << m;
    // Remembered by name, so the next refresh can remove it again and clear can keep it.
    if (t_declaringModules && d->isGlobalUnit)
        d->moduleMethods.insert(m->upper);
    d->invalidate();
}

QList<TfsFunctionInfo> TfsScript::functions() const
{
    d->ensureFresh();
    QList<TfsFunctionInfo> r;
    for (const MethodPtr &m : std::as_const(d->methodOrder))
        r << TfsFunctionInfo{m->name, m->declaration, m->category, m->description};
    return r;
}

bool TfsScript::compile()
{
    // Refreshes the global unit if it is among the parents, so that newly registered modules are
    // there before names are resolved.
    for (TfsScript *p = d->parent; p; p = p->impl()->parent)
        p->impl()->ensureFresh();
    return compileScript(*d);
}

bool TfsScript::isCompiled() const
{
    return d->compiled;
}

void TfsScript::execute()
{
    if (!d->compiled && !compile())
        throw EfsScriptError(d->errorMsg, d->errorLine, d->errorCol);
    d->initGlobals();
    // This copy keeps the tree alive while it runs, even if a program function calls setText or
    // clear on this script and resets d->program.
    ProgramPtr prog = d->program;
    Exec ex;
    d->prepareExec(ex);
    d->guarded(ex, [&] {
        if (prog->main)
            prog->main->exec(ex);
    });
}

QVariant TfsScript::callFunction(const QString &name, const QVariantList &args)
{
    if (!d->compiled && !compile())
        throw EfsScriptError(d->errorMsg, d->errorLine, d->errorCol);
    ProgramPtr prog = d->program;
    FuncPtr fn = prog->functions.value(name.trimmed().toUpper());
    // A function that was declared but never given a body is treated as missing.
    if (!fn || !fn->defined)
        raiseError(QStringLiteral("TfsScript.CallFunction: the script has no function '%1'").arg(name));
    if (args.size() < fn->minArgs() || args.size() > qsizetype(fn->params.size()))
        raiseError(QStringLiteral("TfsScript.CallFunction: wrong number of arguments for '%1'").arg(name));
    if (!d->globalsReady)
        d->initGlobals();
    std::vector<Value> argv;
    argv.reserve(size_t(args.size()));
    for (const QVariant &a : args)
        argv.push_back(fromQVariant(a));
    Exec ex;
    d->prepareExec(ex);
    // An error raised before any statement has run is then reported at the function itself.
    ex.pos = fn->pos;
    QVariant out;
    // The conversion runs inside guarded as well, because toQVariant can throw a RuntimeError,
    // which must be recorded and rethrown like any other.
    d->guarded(ex, [&] { out = toQVariant(callUser(ex, *fn, argv.data(), argv.size())); });
    return out;
}

// Compiles the expression anew on every call; TfsExpression avoids that for repeated use. Globals
// keep the values left by earlier runs.
QVariant TfsScript::evaluate(const QString &expression)
{
    if (!d->compiled && !compile())
        throw EfsScriptError(d->errorMsg, d->errorLine, d->errorCol);
    ProgramPtr prog = d->program;
    ExprPtr e = compileExpression(*d, expression);
    if (!d->globalsReady)
        d->initGlobals();
    Exec ex;
    d->prepareExec(ex);
    ex.pos = e->pos;
    QVariant out;
    d->guarded(ex, [&] { out = toQVariant(e->eval(ex)); });
    return out;
}

QString TfsScript::errorMsg() const
{
    return d->errorMsg;
}

QString TfsScript::errorPos() const
{
    if (d->errorLine <= 0)
        return QString();
    return QStringLiteral("%1:%2").arg(d->errorLine).arg(d->errorCol);
}

int TfsScript::errorLine() const
{
    return d->errorLine;
}

int TfsScript::errorColumn() const
{
    return d->errorCol;
}

// Zero or a negative number restores the default. The memory and call depth limits below work the
// same way.
void TfsScript::setMaxSteps(qint64 steps)
{
    d->maxSteps = steps > 0 ? steps : kDefaultMaxSteps;
}

qint64 TfsScript::maxSteps() const
{
    return d->maxSteps;
}

void TfsScript::setMaxMemory(qint64 bytes)
{
    d->maxMemory = bytes > 0 ? bytes : kDefaultMaxMemory;
}

qint64 TfsScript::maxMemory() const
{
    return d->maxMemory;
}

void TfsScript::setMaxCallDepth(int depth)
{
    d->maxDepth = depth > 0 ? depth : kDefaultMaxCallDepth;
}

int TfsScript::maxCallDepth() const
{
    return d->maxDepth;
}

// ---- TfsExpression ------------------------------------------------------------------------------

struct TfsExpression::Impl
{
    // Not owned: the script must outlive the expression.
    TfsScript *script = nullptr;
    QString text;
    // Holding a reference also keeps the old program from being freed, so a new one cannot get the
    // same address and pass the comparison in evaluate.
    ProgramPtr program; // the script's program the expression was compiled against
    ExprPtr expr;

    // program is updated last. If compileExpression throws, the old pair stays, and the next
    // evaluate sees the mismatch and tries again.
    void compile()
    {
        TfsScript::Impl &s = *script->impl();
        if (!s.compiled && !script->compile())
            throw EfsScriptError(s.errorMsg, s.errorLine, s.errorCol);
        expr = compileExpression(s, text);
        program = s.program;
    }
};

// Compiles at once, so a faulty expression throws here and not at the first evaluate.
TfsExpression::TfsExpression(TfsScript &script, const QString &text) : d(std::make_unique<Impl>())
{
    d->script = &script;
    d->text = text;
    d->compile();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TfsExpression::~TfsExpression() = default;

const QString &TfsExpression::text() const
{
    return d->text;
}

QVariant TfsExpression::evaluate()
{
    TfsScript::Impl &s = *d->script->impl();
    // Recompiles only when the script was changed or has a new program; otherwise the stored tree
    // is reused.
    if (!s.compiled || s.program != d->program)
        d->compile();
    if (!s.globalsReady)
        s.initGlobals();
    Exec ex;
    s.prepareExec(ex);
    ex.pos = d->expr->pos;
    QVariant out;
    s.guarded(ex, [&] {
        const Value v = d->expr->eval(ex);
        // Dates go through dt::toDateTime here, whereas TfsScript::evaluate passes every result to
        // toQVariant.
        out = v.type() == Value::Date ? QVariant(dt::toDateTime(v.dt())) : toQVariant(v);
    });
    return out;
}
