// The compiler: tokens → tree with every name resolved.
#include "fs_lexer.h"
#include "fs_nodes.h"

namespace fs {

namespace {

// NestGuard adds one each in parseStatement, parseCompound, parseExpression and parseFactor, so
// the count rises faster than the source suggests: a begin block used as a statement takes two,
// and so does a bracketed expression. With the script's own begin counted once, 200 nested begin
// blocks reach 1 + 2 * 199 = 399, which leaves one for an empty statement inside.
constexpr int kMaxNesting = 400;    // nested statements and bracketed expressions
// Loops such as the one in parseSimple build tall trees without recursion, so kMaxNesting does not
// catch them: adding up 1500 variables keeps the nesting constant while the tree gains a level
// with each operator. finish() checks this limit.
constexpr int kMaxExprDepth = 1000; // height of an expression tree

// Carries a message and a source position up to the functions at the end of the namespace, which
// turn it into the error form their callers expect. prescan() is the one other place that catches
// it, and it drops it.
struct CompileError
{
    QString msg;
    int line;
    int col;
};

// What one name inside a function stands for: a frame slot, a constant, or the function's own name
// as an alias of its result.
struct Local
{
    // Stays -1 for a constant, which takes no room in the frame because lookup() hands out
    // constValue instead.
    int slot = -1;
    TypePtr type;
    bool isConst = false;
    Value constValue;
    // Inside function F, "F := 1" writes the result slot, while F in other places is a call. The
    // flag lets parseNamed tell the two apart, and aliasOf is the function such a call goes to.
    bool resultAlias = false; // the function's own name
    const FunctionDef *aliasOf = nullptr;
};

// State of one function while its body is compiled. It lives on the stack of parseFunction and is
// linked through parent, so a walk from fctx outwards visits the enclosing functions from the
// innermost to the outermost.
struct FuncCtx
{
    FunctionDef *fn = nullptr;
    FuncCtx *parent = nullptr; // the function this one is nested in
    int level = 1;
    QHash<QString, Local> locals;
    QHash<QString, FuncPtr> functions; // nested functions
    QHash<QString, TypePtr> types;
    // Next free frame slot; slots are not reused. Parameters come first, then the result, then
    // variables and hidden variables as they are met. For function F(A, B) with one variable X: A
    // is 0, B is 1, the result is 2 and X is 3.
    int nextSlot = 0;
};

// The answer of lookup(). The kind says which of the other fields are filled: local and level for
// Local and Outer, slot for Global, constValue for Const, and so on. None means the name was not
// found.
struct Sym
{
    // Outer: a local of an enclosing function (level says which)
    enum Kind { None, Local, Outer, Global, Const, Func, Method, Builtin, Class };
    Kind kind = None;
    int level = 0;
    // The prefix is needed because the enumerator Local hides the struct of the same name inside
    // Sym; fs::Builtin below has the same reason.
    fs::Local local;
    SlotPtr slot;
    Value constValue;
    // A plain pointer: the FunctionDef is owned by the program that declares it, so that program
    // has to outlive the nodes built from this symbol. See keepAlive for functions of parent
    // scripts.
    const FunctionDef *fn = nullptr;
    MethodPtr method;
    const fs::Builtin *builtin = nullptr;
    QString className;

    bool callable() const { return kind == Func || kind == Method || kind == Builtin; }
    int minArgs() const
    {
        switch (kind) {
        case Func: return fn->minArgs();
        case Method: return method->minArgs();
        case Builtin: return builtin->minArgs;
        default: return 0;
        }
    }
    int maxArgs() const
    {
        switch (kind) {
        case Func: return int(fn->params.size());
        case Method: return int(method->params.size());
        case Builtin: return builtin->maxArgs;
        default: return 0;
        }
    }
    // A negative maxArgs means there is no upper limit. Symbols that cannot be called report 0 and
    // 0, so test callable() before relying on this.
    bool accepts(int n) const { return n >= minArgs() && (maxArgs() < 0 || n <= maxArgs()); }
};

// A recursive descent parser that resolves names and builds the tree in one pass. Apart from the
// headers collected by prescan(), a name has to be declared before it is used. Declarations fill
// either the current FuncCtx or, when fctx is null, the Program; statements and expressions then
// ask lookup() what a name means and build the matching node. An instance works through one token
// list with one position, so it serves a single call of one of the three public entry methods.
class Compiler
{
public:
    Compiler(TfsScript::Impl *script, std::vector<Token> tokens, Program *program)
        : s(script), toks(std::move(tokens)), prog(program)
    {
        // The limit belongs to the calling thread, so the object has to be used on the thread that
        // created it.
        stackLimit = stackLimitForThisThread();
    }

    void compileProgram();
    ExprPtr compileExpressionOnly();
    MethodPtr parseMethodDeclaration();
    // Programs of parent scripts whose names were used. Nodes keep plain FunctionDef pointers into
    // them, so compileScript moves this list into the new program, which keeps those functions
    // alive even if the parent gets another program later.
    std::vector<ProgramPtr> keepAlive;
    // A conversion error while compiling (a bad constant) is reported where
    // the compiler stands.
    [[noreturn]] void conversionError(const RuntimeError &e) const
    {
        // A RuntimeError has no source position, so the current token supplies one. This may lie
        // just after the bad constant, since the parser has already read it.
        const Token &t = toks[std::min(p, toks.size() - 1)];
        throw CompileError{e.msg, t.line, t.col};
    }

private:
    // Null when a host method declaration is parsed. Lookups then skip host variables, methods and
    // parent scripts.
    TfsScript::Impl *s;
    // Not changed after construction. Many methods keep references or pointers to tokens while p
    // moves on, and these would dangle if the vector were to grow.
    std::vector<Token> toks;
    Program *prog;
    size_t p = 0;
    FuncCtx *fctx = nullptr;
    // Number of loops around the current statement within the current function; break and continue
    // are refused at 0. parseFunction resets it, so a loop does not extend into another function's
    // body.
    int loopDepth = 0;
    int nesting = 0;
    // Set for host method declarations, where a type name the compiler does not know is accepted
    // and kept as a name.
    bool lenientTypes = false;
    const char *stackLimit = nullptr;
    // Key is the index of the "procedure" or "function" token, which is how parseFunction
    // recognises the very header prescan() has read, and not just one with the same name.
    QHash<size_t, FuncPtr> prescanned;
    // Names bound by a statement for its body ("on E: Exception do").
    std::vector<std::pair<QString, Sym>> blockScope;
    // "with" targets, innermost last: a record whose fields the compiler
    // knows, or an object (or value of unknown kind) held in a hidden variable.
    struct WithScope
    {
        // Points into the tree of the WithStmt being built. The node stays at its address when the
        // owning pointer is moved, and parseWith pops the scope before it returns.
        const Expr *target;
        TypePtr recordType; // null: resolved while running
    };
    std::vector<WithScope> withScopes;

    // ---- tokens ----
    const Token &cur() const { return toks[p]; }
    // Looking past the end gives the last token, so callers can look two tokens ahead without a
    // range check.
    const Token &peekTok(size_t k = 1) const { return toks[std::min(p + k, toks.size() - 1)]; }
    bool is(Tok t) const { return toks[p].t == t; }
    // Does not move past End or Error. One of these has to close the token list; it then stays
    // current and p remains a valid index.
    void advance()
    {
        if (toks[p].t != Tok::End && toks[p].t != Tok::Error)
            ++p;
    }
    bool accept(Tok t)
    {
        if (is(t)) {
            advance();
            return true;
        }
        return false;
    }
    static Pos posOf(const Token &t) { return Pos{t.line, t.col}; }

    // An Error token carries the lexer's own message in its text. That message wins over the
    // caller's, so a bad character is reported as such and not as, say, a missing semicolon.
    [[noreturn]] void errorAt(const QString &msg, const Token &t)
    {
        if (t.t == Tok::Error)
            throw CompileError{t.text, t.line, t.col};
        throw CompileError{msg, t.line, t.col};
    }
    [[noreturn]] void errorAt(const QString &msg, Pos at) { throw CompileError{msg, at.line, at.col}; }
    [[noreturn]] void expected(const QString &what)
    {
        errorAt(QStringLiteral("Ожидается %1").arg(what), cur());
    }
    void expect(Tok t)
    {
        if (!accept(t))
            expected(QString::fromUtf8(tokenSpelling(t)));
    }
    // The returned reference stays valid after advance(), because only the position moves.
    const Token &expectIdent()
    {
        if (!is(Tok::Ident))
            expected(QStringLiteral("идентификатор"));
        const Token &t = cur();
        advance();
        return t;
    }
    // Names after "." and in declarations may be keywords (obj.Type, to: Integer).
    const Token &expectName()
    {
        if (!is(Tok::Ident) && !isKeyword(cur().t))
            expected(QStringLiteral("идентификатор"));
        const Token &t = cur();
        advance();
        return t;
    }

    // Limits recursion by count and by actual stack use. The address of a local variable stands
    // for the current stack position; the stack grows downwards, so an address below stackLimit
    // means too little is left. This catches threads with small stacks, where 400 levels may
    // already be too many.
    struct NestGuard
    {
        Compiler &c;
        explicit NestGuard(Compiler &comp, const Token &at) : c(comp)
        {
            char probe = 0;
            if (++c.nesting > kMaxNesting || (c.stackLimit && &probe < c.stackLimit))
                c.errorAt(QStringLiteral("Слишком глубокая вложенность"), at);
        }
        ~NestGuard() { --c.nesting; }
    };

    // ---- names ----
    Sym lookup(const QString &upper, int argc, bool allowImplicitResult = true);
    void checkFree(const QString &upper, const Token &at);
    SlotPtr implicitResult();
    // A hidden variable of the current function (or of the script).
    Sym newTemp(TypePtr type, const QString &name);
    void declareConst(const Token &n, const Value &v, TypePtr type);
    TypePtr findType(const QString &upper) const;

    // ---- declarations ----
    void prescan();
    FuncPtr parseHeader(bool &isFunction);
    void parseParams(std::vector<ParamDef> &params);
    TypePtr parseType(const QString &declaredName = QString());
    TypePtr parseTypeName(const Token &t);
    TypePtr parseRecord(const QString &name);
    TypePtr parseEnum(const QString &name);
    TypePtr parseSetType(const QString &name);
    Value parseConstValue();
    void parseVarSection();
    void parseConstSection();
    void parseTypeSection();
    void parseFunction();
    bool parseDeclarations(); // one section; false when none follows

    // ---- statements ----
    StmtPtr parseStatement();
    std::unique_ptr<BlockStmt> parseStatementList(std::initializer_list<Tok> ends);
    StmtPtr parseCompound();
    StmtPtr parseIf();
    StmtPtr parseCase();
    StmtPtr parseFor();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseTry();
    StmtPtr parseWith();
    StmtPtr parseRaise();
    StmtPtr parseExit();
    StmtPtr parseSimpleStatement();
    bool isEnd(std::initializer_list<Tok> ends) const
    {
        for (Tok t : ends)
            if (is(t))
                return true;
        return false;
    }

    // ---- expressions ----
    ExprPtr parseExpression();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseDesignator();
    ExprPtr parseNamed(const Token &id);
    ExprPtr parseWithName(const Token &id);
    ExprPtr parseSuffixes(ExprPtr e);
    ExprPtr makeIs(ExprPtr e, bool cast, const Token &at);
    std::vector<ExprPtr> parseArgs();
    ExprPtr makeCall(const Sym &sym, std::vector<ExprPtr> args, const Token &at);
    ExprPtr makeBinary(Op op, ExprPtr l, ExprPtr r, const Token &at);
    ExprPtr makeUnary(Op op, ExprPtr e, const Token &at);
    ExprPtr finish(ExprPtr e, Pos at);
    ExprPtr varExpr(const Sym &sym, Pos at);
};

// ---- names ----------------------------------------------------------------------------

SlotPtr Compiler::implicitResult()
{
    // Creates the script's Result variable the first time the name is used. It is a Variant global
    // of the program, so later lookups find it through globalByName and share the same slot.
    const QString key = QStringLiteral("RESULT");
    auto it = prog->globalByName.constFind(key);
    if (it != prog->globalByName.constEnd())
        return it.value();
    auto slot = std::make_shared<VarSlot>();
    slot->name = QStringLiteral("Result");
    slot->type = TypeInfo::variant();
    prog->globals.push_back(slot);
    prog->globalByName.insert(key, slot);
    return slot;
}

// Searches from the nearest scope outwards: names bound by a handler, enclosing functions, the
// program, the host's variables and methods, the parent scripts, and last the built-in constants,
// functions and classes. An argc below 0 takes the first match of any kind. Otherwise a callable
// that does not accept argc arguments is passed over, while a variable or constant still ends the
// search.
Sym Compiler::lookup(const QString &upper, int argc, bool allowImplicitResult)
{
    // The nearest callable with the wrong number of arguments. It is returned when nothing further
    // out fits, so that makeCall can report too few or too many parameters in place of an unknown
    // name.
    Sym firstMismatch;
    auto consider = [&](Sym &&sym) -> bool {
        if (!sym.callable() || argc < 0 || sym.accepts(argc))
            return true;
        if (firstMismatch.kind == Sym::None)
            firstMismatch = std::move(sym);
        return false;
    };
    auto fromProgram = [&](Program *pr, Sym &out) -> bool {
        if (!pr)
            return false;
        auto g = pr->globalByName.constFind(upper);
        if (g != pr->globalByName.constEnd()) {
            out = Sym();
            // Script constants live in the same table as globals. Handing out the value here makes
            // them literals, which lets them take part in constant folding and in places such as
            // array bounds.
            if (g.value()->isConst) { // a constant of the script is its value
                out.kind = Sym::Const;
                out.constValue = g.value()->initial;
                return true;
            }
            out.kind = Sym::Global;
            out.slot = g.value();
            return true;
        }
        auto f = pr->functions.constFind(upper);
        if (f != pr->functions.constEnd()) {
            out = Sym();
            out.kind = Sym::Func;
            out.fn = f.value().get();
            return true;
        }
        return false;
    };
    auto fromUnit = [&](TfsScript::Impl *u, Sym &out) -> bool {
        auto v = u->vars.constFind(upper);
        if (v != u->vars.constEnd()) {
            out = Sym();
            out.kind = Sym::Global;
            out.slot = v.value();
            return true;
        }
        auto m = u->methods.constFind(upper);
        if (m != u->methods.constEnd()) {
            out = Sym();
            out.kind = Sym::Method;
            out.method = m.value();
            return true;
        }
        return false;
    };

    // Searched from the back, so that in nested handlers using the same name the inner variable
    // wins. These names also hide locals and parameters.
    for (auto it = blockScope.rbegin(); it != blockScope.rend(); ++it)
        if (it->first == upper)
            return it->second;
    for (FuncCtx *c = fctx; c; c = c->parent) {
        auto it = c->locals.constFind(upper);
        if (it != c->locals.constEnd()) {
            Sym sym;
            // A constant needs no frame, so it stays Const at whatever level it is found. A
            // variable is Local only in the function being compiled; from an enclosing one it is
            // Outer and is addressed by level and slot.
            sym.kind = it->isConst ? Sym::Const : (c == fctx ? Sym::Local : Sym::Outer);
            sym.level = c->level;
            sym.local = it.value();
            sym.constValue = it->constValue;
            return sym;
        }
        auto f = c->functions.constFind(upper);
        if (f != c->functions.constEnd()) {
            Sym sym;
            sym.kind = Sym::Func;
            sym.fn = f.value().get();
            // The copy is needed because consider() may move its argument into firstMismatch,
            // while sym itself is returned on success.
            if (consider(Sym(sym)))
                return sym;
        }
    }
    {
        Sym sym;
        if (fromProgram(prog, sym) && consider(Sym(sym)))
            return sym;
    }
    if (s) {
        Sym sym;
        if (fromUnit(s, sym) && consider(Sym(sym)))
            return sym;
        // Reached when no function, program or host declares the name Result. It comes before the
        // parent scripts, so a script gets its own Result rather than one of its parent.
        if (allowImplicitResult && upper == QLatin1String("RESULT")) {
            Sym r;
            r.kind = Sym::Global;
            r.slot = implicitResult();
            return r;
        }
        for (TfsScript *par = s->parent; par; par = par->impl()->parent) {
            TfsScript::Impl *pi = par->impl();
            // Stops when the parent chain leads back to this script, which would otherwise repeat
            // the loop endlessly.
            if (pi == s)
                break;
            if (fromUnit(pi, sym) && consider(Sym(sym)))
                return sym;
            // Parents are asked for their host variables and methods first. Their own globals and
            // functions are visible only once they have compiled successfully.
            if (pi->compiled && pi->program) {
                if (fromProgram(pi->program.get(), sym) && consider(Sym(sym))) {
                    keepAlive.push_back(pi->program);
                    return sym;
                }
            }
        }
    }
    {
        Value c;
        if (findBuiltinConstant(upper, c)) {
            Sym sym;
            sym.kind = Sym::Const;
            sym.constValue = c;
            return sym;
        }
        if (const Builtin *b = findBuiltin(upper)) {
            Sym sym;
            sym.kind = Sym::Builtin;
            sym.builtin = b;
            if (consider(Sym(sym)))
                return sym;
        }
        if (isExceptionClass(upper) || hasClass(upper)) {
            Sym sym;
            sym.kind = Sym::Class;
            sym.className = upper;
            return sym;
        }
    }
    return firstMismatch;
}

// Checks only the scope being declared into, so a local may hide a name of an enclosing function
// or of the script. At script level the host's variables and methods count as taken too.
void Compiler::checkFree(const QString &upper, const Token &at)
{
    const QString msg = QStringLiteral("Идентификатор уже объявлен: '%1'").arg(at.text);
    if (fctx) {
        if (fctx->locals.contains(upper) || fctx->functions.contains(upper) || fctx->types.contains(upper))
            errorAt(msg, at);
        return;
    }
    if (prog->globalByName.contains(upper) || prog->functions.contains(upper) || prog->types.contains(upper))
        errorAt(msg, at);
    if (s && (s->vars.contains(upper) || s->methods.contains(upper)))
        errorAt(msg, at);
}

// The variable enters no name table, so script code cannot refer to it; the caller keeps the
// returned Sym or binds it itself, as "on E:" does. In a function it takes a frame slot and an
// entry in localInits, at script level a global slot.
Sym Compiler::newTemp(TypePtr type, const QString &name)
{
    Sym sym;
    if (fctx) {
        sym.kind = Sym::Local;
        sym.local.slot = fctx->nextSlot++;
        sym.local.type = type;
        fctx->fn->localInits.push_back({sym.local.slot, defaultValue(*type)});
        return sym;
    }
    auto slot = std::make_shared<VarSlot>();
    slot->name = name;
    slot->type = type;
    slot->initial = defaultValue(*type);
    slot->value = slot->initial;
    prog->globals.push_back(slot);
    sym.kind = Sym::Global;
    sym.slot = slot;
    return sym;
}

// A local constant is just an entry in the function's table. At script level it becomes a VarSlot
// marked isConst, placed among the globals with its value filled in. Without a type it counts as a
// Variant.
void Compiler::declareConst(const Token &n, const Value &v, TypePtr type)
{
    checkFree(n.upper, n);
    if (fctx) {
        Local l;
        l.isConst = true;
        l.constValue = v;
        l.type = type ? type : TypeInfo::variant();
        fctx->locals.insert(n.upper, l);
        return;
    }
    auto slot = std::make_shared<VarSlot>();
    slot->name = n.text;
    slot->type = type ? type : TypeInfo::variant();
    slot->initial = v;
    slot->value = v;
    slot->isConst = true;
    prog->globals.push_back(slot);
    prog->globalByName.insert(n.upper, slot);
}

// Returns null when no enclosing function nor the program declares the type; built-in types are
// left to parseTypeName.
TypePtr Compiler::findType(const QString &upper) const
{
    for (const FuncCtx *c = fctx; c; c = c->parent)
        if (TypePtr t = c->types.value(upper))
            return t;
    return prog->types.value(upper);
}

// ---- declarations ----------------------------------------------------------------------------

void Compiler::prescan()
{
    // Functions of the script's own level may be called before they are
    // declared; those nested in other functions may not. A header is of the
    // script's own level when no function body is pending and no block is open.
    int blockDepth = 0;
    // Headers read whose "begin" has not come yet. Take A with a nested B: the two headers give 2,
    // the first begin belongs to B and leaves 1, the next one belongs to A and leaves 0.
    int pendingBodies = 0;
    // Not empty while the scan is inside a function body. The depth before the body's "begin" is
    // stored, so the "end" that returns to that depth closes the body.
    std::vector<int> bodyDepths;
    for (size_t i = 0; i < toks.size(); ++i) {
        switch (toks[i].t) {
        case Tok::KwBegin:
        case Tok::KwCase:
        case Tok::KwTry:
        case Tok::KwRecord:
            // A begin at depth 0 with a pending header opens a function body. One deeper down is
            // an ordinary block, and one with nothing pending is the script's main block.
            if (toks[i].t == Tok::KwBegin && blockDepth == 0 && pendingBodies > 0) {
                --pendingBodies;
                bodyDepths.push_back(blockDepth);
            }
            ++blockDepth;
            continue;
        case Tok::KwEnd:
            if (blockDepth > 0)
                --blockDepth;
            if (!bodyDepths.empty() && bodyDepths.back() == blockDepth)
                bodyDepths.pop_back();
            continue;
        default: break;
        }
        if (toks[i].t != Tok::KwProcedure && toks[i].t != Tok::KwFunction)
            continue;
        // Has to be worked out before pendingBodies is raised, since the header would otherwise
        // count as nested in itself.
        const bool topLevel = blockDepth == 0 && pendingBodies == 0 && bodyDepths.empty();
        ++pendingBodies;
        if (!topLevel)
            continue;
        const size_t save = p;
        // parseHeader reads from the current position, so p is moved to the header for a moment
        // and put back afterwards, whether or not the header could be parsed.
        p = i;
        try {
            bool isFunction = false;
            FuncPtr def = parseHeader(isFunction);
            // A second header with a name already taken is left out of prescanned. The main pass
            // then finds no definition for it and reports the duplicate at the right place.
            if (!prog->functions.contains(def->upper) && !prog->globalByName.contains(def->upper)
                && !(s && (s->vars.contains(def->upper) || s->methods.contains(def->upper)))) {
                prog->functions.insert(def->upper, def);
                prog->functionList.push_back(def);
                prescanned.insert(i, def);
            }
        } catch (const CompileError &) {
            // reported when the main pass reaches it
        }
        p = save;
    }
}

// Types declared by the script win over built-in ones of the same name.
TypePtr Compiler::parseTypeName(const Token &t)
{
    if (TypePtr own = findType(t.upper))
        return own;
    TypePtr type = typeByName(t.text);
    if (!type) {
        if (!lenientTypes)
            errorAt(QStringLiteral("Неизвестный тип: '%1'").arg(t.text), t);
        auto v = std::make_shared<TypeInfo>();
        v->name = t.text;
        return v;
    }
    return type;
}

// Parses any type expression. The name passed in is that of a type section entry, and records,
// enumerations and sets take it as their own; for an inline type it is empty and they fall back to
// a general name.
TypePtr Compiler::parseType(const QString &declaredName)
{
    const Token &start = cur();
    // "packed" and "set" arrive as ordinary identifiers, so the next token decides. This way a
    // type or variable may still bear such a name.
    if (is(Tok::Ident) && start.upper == QLatin1String("PACKED")
        && (peekTok().t == Tok::KwRecord || peekTok().t == Tok::KwArray
            || (peekTok().t == Tok::Ident && peekTok().upper == QLatin1String("SET"))))
        advance();
    if (accept(Tok::KwRecord))
        return parseRecord(declaredName.isEmpty() ? QStringLiteral("record") : declaredName);
    if (is(Tok::Ident) && cur().upper == QLatin1String("SET") && peekTok().t == Tok::KwOf)
        return parseSetType(declaredName);
    if (is(Tok::LParen))
        return parseEnum(declaredName);
    if (is(Tok::Ident) && (cur().upper == QLatin1String("CLASS") || cur().upper == QLatin1String("OBJECT")
                           || cur().upper == QLatin1String("INTERFACE")))
        errorAt(QStringLiteral("Объявление классов не поддерживается"), cur());
    // A range is recognised by its first token, and a name only if ".." follows at once. So
    // Low..10 with a constant Low is a range, while a lone name falls through to the type lookup
    // at the end.
    if (is(Tok::Int) || is(Tok::Str) || is(Tok::Minus)
        || (is(Tok::Ident) && peekTok().t == Tok::DotDot)) { // a range: 1..31, 'a'..'z'
        const Token &at = cur();
        const Value lo = parseConstValue();
        expect(Tok::DotDot);
        const Value hi = parseConstValue();
        if (lo.isString() != hi.isString() || (!lo.isString() && !lo.isInt()) || (!hi.isString() && !hi.isInt())
            || (lo.isString() && (lo.s().size() != 1 || hi.s().size() != 1)))
            errorAt(QStringLiteral("Неверный диапазон"), at);
        // Copied, because the built-in type object is shared and must not receive the bounds.
        auto t = std::make_shared<TypeInfo>(*typeByName(lo.isString() ? QStringLiteral("Char") : QStringLiteral("Integer")));
        t->subrange = true;
        // Character bounds are stored as character codes: 'a'..'z' gives 97 to 122, on a copy of
        // Char.
        t->rangeLow = lo.isString() ? lo.s().at(0).unicode() : lo.i();
        t->rangeHigh = hi.isString() ? hi.s().at(0).unicode() : hi.i();
        if (t->rangeHigh < t->rangeLow)
            errorAt(QStringLiteral("Неверный диапазон"), at);
        return t;
    }
    if (is(Tok::KwProcedure) || is(Tok::KwFunction))
        errorAt(QStringLiteral("Процедурные типы не поддерживаются"), cur());
    if (accept(Tok::KwArray)) {
        std::vector<std::pair<qint64, qint64>> ranges;
        if (accept(Tok::LBrack)) {
            do {
                const Token &at = cur();
                qint64 lo = 0, hi = 0;
                // toInt throws a RuntimeError without a position. It is caught here so that the
                // error points at the start of this range.
                try {
                    lo = toInt(parseConstValue());
                    expect(Tok::DotDot);
                    hi = toInt(parseConstValue());
                } catch (const RuntimeError &e) {
                    errorAt(e.msg, at);
                }
                if (hi < lo)
                    errorAt(QStringLiteral("Неверные границы массива"), at);
                ranges.push_back({lo, hi});
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
        }
        expect(Tok::KwOf);
        TypePtr elem;
        if (is(Tok::KwConst)) { // array of const
            advance();
            elem = TypeInfo::variant();
        } else {
            elem = parseType();
        }
        if (ranges.empty()) {
            auto t = std::make_shared<TypeInfo>();
            t->kind = TypeInfo::Array;
            t->name = QStringLiteral("array");
            t->elem = elem;
            return t;
        }
        // Multiplied as floating point, because the product of several ranges could exceed 64
        // bits. For array[1..10, 0..4] it is 10 * 5 = 50.
        double total = 1;
        for (const auto &r : ranges)
            total *= double(r.second - r.first + 1);
        if (total > double(kMaxArrayLength))
            errorAt(QStringLiteral("Слишком большой массив"), start);
        TypePtr t = elem;
        // Several ranges are arrays within arrays, built from the last range inwards to outwards.
        // For array[1..2, 0..3] of T the 0..3 array of T is made first and becomes the element of
        // the 1..2 array, which is returned.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            auto a = std::make_shared<TypeInfo>();
            a->kind = TypeInfo::Array;
            a->name = QStringLiteral("array");
            a->elem = t;
            a->staticArray = true;
            a->low = it->first;
            a->high = it->second;
            t = a;
        }
        return t;
    }
    if (is(Tok::Caret))
        errorAt(QStringLiteral("Указатели не поддерживаются"), cur());
    const Token &t = expectIdent();
    return parseTypeName(t);
}

// Called after "record" has been consumed, and consumes the closing "end". Field names may be
// keywords. Each field gets an index by its order here, which FieldExpr nodes later use in place
// of the name.
TypePtr Compiler::parseRecord(const QString &name)
{
    auto t = std::make_shared<TypeInfo>();
    t->kind = TypeInfo::Record;
    t->name = name;
    while (!is(Tok::KwEnd)) {
        if (is(Tok::KwCase))
            errorAt(QStringLiteral("Вариантные записи не поддерживаются"), cur());
        std::vector<const Token *> names;
        names.push_back(&expectName());
        while (accept(Tok::Comma))
            names.push_back(&expectName());
        expect(Tok::Colon);
        TypePtr ft = parseType();
        // Fields are added one at a time after the check, so a name repeated within one list such
        // as "A, A: Integer" is caught as well.
        for (const Token *n : names) {
            if (t->fieldIndex(n->upper) >= 0)
                errorAt(QStringLiteral("Поле уже объявлено: '%1'").arg(n->text), *n);
            t->fields.push_back({n->text, n->upper, ft});
        }
        // The semicolon may be left out before "end", but not between two fields.
        if (!accept(Tok::Semi) && !is(Tok::KwEnd))
            expected(QStringLiteral("';'"));
    }
    expect(Tok::KwEnd);
    if (t->fields.empty())
        errorAt(QStringLiteral("Запись без полей"), cur());
    return t;
}

// (clRed, clGreen): the names become constants 0, 1 ... of the type.
TypePtr Compiler::parseEnum(const QString &name)
{
    expect(Tok::LParen);
    // An enumeration is an Integer under its own name, made from a copy so that the shared Integer
    // type keeps its name.
    auto t = std::make_shared<TypeInfo>(*typeByName(QStringLiteral("Integer")));
    t->name = name.isEmpty() ? QStringLiteral("Integer") : name;
    qint64 next = 0;
    do {
        const Token &n = expectIdent();
        if (accept(Tok::Eq)) {
            const Token &at = cur();
            const Value v = parseConstValue();
            if (!v.isInt())
                errorAt(QStringLiteral("Ожидается целое число"), at);
            // An explicit value restarts the count, so (A, B = 5, C) gives 0, 5 and 6.
            next = v.i();
        }
        // The names go into the scope the type is declared in, not into the type, so two
        // enumerations of one scope cannot share a name.
        declareConst(n, Value(next++), t);
    } while (accept(Tok::Comma));
    expect(Tok::RParen);
    return t;
}

// set of 1..31, set of Char, set of TColor
TypePtr Compiler::parseSetType(const QString &name)
{
    advance(); // set
    expect(Tok::KwOf);
    auto t = std::make_shared<TypeInfo>();
    t->kind = TypeInfo::Set;
    t->name = name.isEmpty() ? QStringLiteral("set") : name;
    // The element may be an inline range or enumeration, since both are built on Integer or Char
    // and pass the kind check below.
    TypePtr elem = parseType();
    if (elem->kind != TypeInfo::Integer && elem->kind != TypeInfo::String && elem->kind != TypeInfo::Boolean)
        errorAt(QStringLiteral("Множество может состоять только из чисел, символов или перечисления"), cur());
    t->elem = elem;
    return t;
}

void Compiler::parseTypeSection()
{
    expect(Tok::KwType);
    do {
        const Token &n = expectIdent();
        expect(Tok::Eq);
        checkFree(n.upper, n);
        if (findType(n.upper) && (fctx ? fctx->types.contains(n.upper) : prog->types.contains(n.upper)))
            errorAt(QStringLiteral("Идентификатор уже объявлен: '%1'").arg(n.text), n);
        // The name is entered only after its definition has been parsed. While a record is being
        // read its own name is not yet known as this type, so it cannot contain itself.
        TypePtr t = parseType(n.text);
        expect(Tok::Semi);
        (fctx ? fctx->types : prog->types).insert(n.upper, t);
    } while (is(Tok::Ident) && peekTok().t == Tok::Eq);
}

// Any expression will do as long as it folds to a literal: with a constant N of 4, "N * 2 + 1"
// arrives here as the literal 9. Calls and variables do not fold and are refused.
Value Compiler::parseConstValue()
{
    const Token &at = cur();
    ExprPtr e = parseExpression();
    if (!e->isLiteral())
        errorAt(QStringLiteral("Ожидается константное выражение"), at);
    return static_cast<LiteralExpr *>(e.get())->v;
}

// Reads groups such as "var A, B: Integer" up to the closing bracket, which is left for the
// caller. Names without a type are Variants. Groups may be separated by a semicolon or a comma,
// and a separator before the bracket is accepted.
void Compiler::parseParams(std::vector<ParamDef> &params)
{
    if (is(Tok::RParen))
        return;
    QSet<QString> seen;
    for (;;) {
        bool byRef = false;
        if (accept(Tok::KwVar) || accept(Tok::KwOut))
            byRef = true;
        else
            accept(Tok::KwConst);
        std::vector<const Token *> names;
        names.push_back(&expectName());
        // A comma may separate names of one group or whole groups, and two tokens of lookahead
        // decide. In (A, B: Integer) B is followed by a colon, so both share the type. In (A, var
        // B: Integer) the comma is followed by "var" and then B, so A ends its group as a Variant.
        while (is(Tok::Comma) && (peekTok().t == Tok::Ident || isKeyword(peekTok().t))
               && (peekTok(2).t == Tok::Comma || peekTok(2).t == Tok::Colon)) {
            advance();
            names.push_back(&expectName());
        }
        TypePtr type = TypeInfo::variant();
        if (accept(Tok::Colon))
            type = parseType();
        bool hasDefault = false;
        Value def;
        if (accept(Tok::Eq)) {
            hasDefault = true;
            def = parseConstValue();
            // Converted to the parameter's type once here, so the stored default already fits.
            def = coerceLenient(*type, def);
        }
        for (const Token *n : names) {
            if (seen.contains(n->upper))
                errorAt(QStringLiteral("Идентификатор уже объявлен: '%1'").arg(n->text), *n);
            seen.insert(n->upper);
            ParamDef pd;
            pd.name = n->text;
            pd.upper = n->upper;
            pd.type = type;
            pd.byRef = byRef;
            pd.hasDefault = hasDefault;
            pd.defaultValue = hasDefault ? def : defaultValue(*type);
            params.push_back(std::move(pd));
        }
        if (accept(Tok::Semi) || accept(Tok::Comma)) {
            if (is(Tok::RParen))
                break;
            continue;
        }
        break;
    }
}

// Reads the header up to, but not including, the semicolon. It is used for three purposes:
// prescan(), parseFunction() and host method declarations. It enters no function anywhere; that is
// left to the caller.
FuncPtr Compiler::parseHeader(bool &isFunction)
{
    const Token &kw = cur();
    isFunction = kw.t == Tok::KwFunction;
    advance();
    const Token &name = expectName();
    auto def = std::make_shared<FunctionDef>();
    def->name = name.text;
    def->upper = name.upper;
    def->pos = posOf(name);
    def->isFunction = isFunction;
    if (accept(Tok::LParen)) {
        parseParams(def->params);
        expect(Tok::RParen);
    }
    def->result = TypeInfo::variant();
    if (accept(Tok::Colon)) {
        def->result = parseType();
    } else if (isFunction && !lenientTypes && !is(Tok::Semi)) {
        // "function F;" is accepted and returns a Variant. Anything else than ":" or ";" after the
        // parameters is an error, unless types are treated leniently.
        expected(QStringLiteral("':'"));
    }
    return def;
}

// Declares one or more groups of variables. The section goes on as long as an identifier follows,
// as there is no closing mark.
void Compiler::parseVarSection()
{
    expect(Tok::KwVar);
    do {
        std::vector<const Token *> names;
        names.push_back(&expectIdent());
        while (accept(Tok::Comma))
            names.push_back(&expectIdent());
        expect(Tok::Colon);
        TypePtr type = parseType();
        bool hasInit = false;
        Value init;
        if (accept(Tok::Eq) || accept(Tok::Assign)) {
            // One value for several names would be ambiguous, so the error points at the second
            // name.
            if (names.size() > 1)
                errorAt(QStringLiteral("Начальное значение задаётся одной переменной"), *names[1]);
            hasInit = true;
            const Token &at = cur();
            try {
                init = coerce(*type, parseConstValue());
            } catch (const RuntimeError &e) {
                errorAt(e.msg, at);
            }
        }
        expect(Tok::Semi);
        for (const Token *n : names) {
            // Checked name by name as they are entered, so "A, A: Integer" fails on the second A.
            checkFree(n->upper, *n);
            const Value initial = hasInit ? init : defaultValue(*type);
            if (fctx) {
                Local l;
                l.slot = fctx->nextSlot++;
                l.type = type;
                fctx->locals.insert(n->upper, l);
                // A function's variables have to start afresh in each call, so the initial value
                // is recorded with the function and not in a slot as for globals.
                fctx->fn->localInits.push_back({l.slot, initial});
            } else {
                auto slot = std::make_shared<VarSlot>();
                slot->name = n->text;
                slot->type = type;
                slot->initial = initial;
                slot->value = initial;
                prog->globals.push_back(slot);
                prog->globalByName.insert(n->upper, slot);
            }
        }
    } while (is(Tok::Ident));
}

void Compiler::parseConstSection()
{
    expect(Tok::KwConst);
    do {
        const Token &n = expectIdent();
        TypePtr type;
        if (accept(Tok::Colon))
            type = parseType();
        expect(Tok::Eq);
        const Token &at = cur();
        Value v = parseConstValue();
        // With a type the value is converted at once, so a constant that does not fit is reported
        // at its value. Without one it keeps the type of its expression.
        if (type) {
            try {
                v = coerce(*type, v);
            } catch (const RuntimeError &e) {
                errorAt(e.msg, at);
            }
        }
        expect(Tok::Semi);
        declareConst(n, v, type);
    } while (is(Tok::Ident));
}

// Compiles a header with its declarations and body, and calls itself through parseDeclarations for
// nested functions. The definition is entered before the body is parsed, so that the body can call
// it.
void Compiler::parseFunction()
{
    const size_t at = p;
    const Token &kwTok = cur();
    FuncCtx *const outer = fctx;
    if (outer && outer->level >= kMaxFunctionLevel)
        errorAt(QStringLiteral("Слишком глубокая вложенность процедур"), kwTok);
    bool isFunction = false;
    FuncPtr parsed = parseHeader(isFunction);
    // The header is parsed again to move past it, but the object from prescan() is the one to
    // keep: calls compiled earlier already point to it, and filling in another would leave them
    // without a body.
    FuncPtr def = outer ? nullptr : prescanned.value(at);
    // The keyword is at index at and the name follows it directly; parseHeader has succeeded, so
    // that token exists.
    const Token &nameTok = toks[at + 1];
    if (!def) {
        checkFree(parsed->upper, nameTok);
        if (!outer && prog->functions.contains(parsed->upper))
            errorAt(QStringLiteral("Идентификатор уже объявлен: '%1'").arg(nameTok.text), nameTok);
        def = parsed;
        if (outer)
            outer->functions.insert(def->upper, def); // seen by its own body and the rest of outer
        else
            prog->functions.insert(def->upper, def);
        prog->functionList.push_back(def);
    }
    // Functions of the script are at level 1 and each nesting adds one. OuterVarExpr nodes name
    // the frame they want by this number.
    def->level = outer ? outer->level + 1 : 1;
    expect(Tok::Semi);

    FuncCtx ctx;
    ctx.fn = def.get();
    ctx.parent = outer;
    ctx.level = def->level;
    // Parameters take the first slots in declaration order, so argument i belongs in slot i.
    for (const ParamDef &pd : def->params) {
        Local l;
        l.slot = ctx.nextSlot++;
        l.type = pd.type;
        ctx.locals.insert(pd.upper, l);
    }
    if (def->isFunction) {
        Local r;
        r.slot = ctx.nextSlot++;
        r.type = def->result;
        def->resultSlot = r.slot;
        def->localInits.push_back({r.slot, defaultValue(*def->result)});
        // A parameter called Result hides the result variable. The value can then still be set
        // through the function's name.
        if (!ctx.locals.contains(QStringLiteral("RESULT")))
            ctx.locals.insert(QStringLiteral("RESULT"), r);
        Local alias = r;
        alias.resultAlias = true;
        alias.aliasOf = def.get();
        // A parameter with the function's own name wins in the same way, and the name then means
        // the parameter throughout the body.
        if (!ctx.locals.contains(def->upper))
            ctx.locals.insert(def->upper, alias);
    }
    fctx = &ctx;
    // Puts the outer context back on every way out, including an exception. It is declared after
    // ctx and so destroyed before it, which keeps fctx from pointing at a dead object. The old
    // loopDepth is copied in before it is set to 0 below.
    struct Reset
    {
        Compiler &c;
        FuncCtx *outer;
        int loops;
        ~Reset()
        {
            c.fctx = outer;
            c.loopDepth = loops;
        }
    } reset{*this, outer, loopDepth};
    loopDepth = 0;
    while (parseDeclarations()) {
    }
    if (!is(Tok::KwBegin))
        expected(QStringLiteral("'begin'"));
    def->body = parseCompound();
    // Read after the body, because "with" and "on E:" add hidden variables while statements are
    // parsed. Taken earlier, the frame would be too small for them.
    def->frameSize = ctx.nextSlot;
    def->defined = true;
    accept(Tok::Semi);
}

// Sections may come in any order and may repeat; callers loop until this returns false, which
// happens without consuming a token.
bool Compiler::parseDeclarations()
{
    if (is(Tok::KwVar))
        parseVarSection();
    else if (is(Tok::KwConst))
        parseConstSection();
    else if (is(Tok::KwType))
        parseTypeSection();
    else if (is(Tok::KwProcedure) || is(Tok::KwFunction))
        parseFunction();
    else
        return false;
    return true;
}

// ---- program ------------------------------------------------------------------------------------

void Compiler::compileProgram()
{
    // Has to run first: the main pass relies on the functions it enters in order to resolve calls
    // that stand before a declaration.
    prescan();
    if (accept(Tok::KwProgram)) {
        expectIdent();
        expect(Tok::Semi);
    }
    // The unit names are read and dropped; they have no effect on name lookup.
    if (accept(Tok::KwUses)) {
        expectName();
        while (accept(Tok::Comma))
            expectName();
        expect(Tok::Semi);
    }
    while (parseDeclarations()) {
    }
    auto main = std::make_unique<BlockStmt>();
    main->pos = posOf(cur());
    if (is(Tok::KwBegin)) {
        main->list.push_back(parseCompound());
        // Text after "end." is not looked at. Without the dot, the block may end the text or be
        // followed by a semicolon and further statements.
        if (accept(Tok::Dot)) {
            prog->main = std::move(main);
            return;
        }
        if (is(Tok::End)) {
            prog->main = std::move(main);
            return;
        }
        if (!accept(Tok::Semi))
            expected(QStringLiteral("'.'"));
        if (is(Tok::End)) {
            prog->main = std::move(main);
            return;
        }
    }
    if (!is(Tok::End)) {
        auto rest = parseStatementList({Tok::End});
        // The script may also consist of bare statements with no begin at all. Those after a main
        // block are appended to the same list and run after it.
        for (auto &st : rest->list)
            main->list.push_back(std::move(st));
        if (is(Tok::KwEnd) || is(Tok::Dot))
            expected(QStringLiteral("конец текста"));
        if (!is(Tok::End))
            expected(QStringLiteral("';'"));
    }
    if (is(Tok::Error))
        errorAt(QString(), cur());
    prog->main = std::move(main);
}

// The whole text has to be one expression, so leftover tokens such as the "2" in "1 2" are an
// error.
ExprPtr Compiler::compileExpressionOnly()
{
    ExprPtr e = parseExpression();
    if (!is(Tok::End))
        expected(QStringLiteral("конец выражения"));
    return e;
}

// Parses a single header given by the host. The semicolon is optional and nothing may follow it.
// The parts are copied into a MethodDef, and the temporary FunctionDef is dropped.
MethodPtr Compiler::parseMethodDeclaration()
{
    lenientTypes = true;
    if (!is(Tok::KwFunction) && !is(Tok::KwProcedure))
        expected(QStringLiteral("'function' или 'procedure'"));
    bool isFunction = false;
    FuncPtr h = parseHeader(isFunction);
    accept(Tok::Semi);
    if (!is(Tok::End))
        expected(QStringLiteral("конец объявления"));
    auto m = std::make_shared<MethodDef>();
    m->name = h->name;
    m->upper = h->upper;
    m->params = h->params;
    m->result = h->result;
    m->isFunction = isFunction;
    return m;
}

// ---- statements ---------------------------------------------------------------------------------

std::unique_ptr<BlockStmt> Compiler::parseStatementList(std::initializer_list<Tok> ends)
{
    // Stops at one of the given tokens and leaves it for the caller to consume. Each further round
    // needs a semicolon, so the loop always moves forward. Empty statements come back as null and
    // are not stored, which allows ";;" and a semicolon before "end".
    auto block = std::make_unique<BlockStmt>();
    block->pos = posOf(cur());
    for (;;) {
        StmtPtr st = parseStatement();
        if (st)
            block->list.push_back(std::move(st));
        if (accept(Tok::Semi))
            continue;
        if (isEnd(ends))
            break;
        if (is(Tok::Error))
            errorAt(QString(), cur());
        if (is(Tok::End))
            expected(QString::fromUtf8(tokenSpelling(*ends.begin())));
        if (is(Tok::Dot) || is(Tok::KwEnd) || is(Tok::KwUntil) || is(Tok::KwElse) || is(Tok::KwExcept)
            || is(Tok::KwFinally) || is(Tok::KwThen) || is(Tok::KwDo) || is(Tok::KwOf))
            errorAt(QStringLiteral("Неожиданный %1").arg(QString::fromUtf8(tokenSpelling(cur().t))), cur());
        expected(QStringLiteral("';'"));
    }
    return block;
}

// Takes a nesting level of its own, because compileProgram and parseFunction call it directly and
// not through parseStatement.
StmtPtr Compiler::parseCompound()
{
    const Token &b = cur();
    NestGuard g(*this, b);
    expect(Tok::KwBegin);
    auto block = parseStatementList({Tok::KwEnd});
    block->pos = posOf(b);
    expect(Tok::KwEnd);
    return block;
}

// Chooses by the first token. Null means an empty statement and consumes nothing, so callers have
// to accept a null body, as in "while A do ;".
StmtPtr Compiler::parseStatement()
{
    const Token &t = cur();
    NestGuard g(*this, t);
    switch (t.t) {
    case Tok::KwBegin: return parseCompound();
    case Tok::KwIf: return parseIf();
    case Tok::KwCase: return parseCase();
    case Tok::KwFor: return parseFor();
    case Tok::KwWhile: return parseWhile();
    case Tok::KwRepeat: return parseRepeat();
    case Tok::KwTry: return parseTry();
    case Tok::KwRaise: return parseRaise();
    case Tok::KwWith: return parseWith();
    case Tok::Semi:
    case Tok::KwEnd:
    case Tok::KwUntil:
    case Tok::KwElse:
    case Tok::KwExcept:
    case Tok::KwFinally:
    case Tok::End: return nullptr;
    case Tok::Error: errorAt(QString(), t);
    case Tok::Ident:
        // exit, break and continue are ordinary identifiers to the lexer and are recognised here
        // by their text. They are compared before any lookup, so a variable of that name cannot
        // start a statement.
        if (t.upper == QLatin1String("EXIT"))
            return parseExit();
        if (t.upper == QLatin1String("BREAK") || t.upper == QLatin1String("CONTINUE")) {
            if (loopDepth == 0)
                errorAt(QStringLiteral("'%1' вне цикла").arg(t.text), t);
            advance();
            auto st = std::make_unique<FlowStmt>(t.upper == QLatin1String("BREAK") ? Flow::Break : Flow::Continue);
            st->pos = posOf(t);
            return st;
        }
        return parseSimpleStatement();
    case Tok::LParen: return parseSimpleStatement();
    default: break;
    }
    errorAt(QStringLiteral("Ожидается оператор"), t);
}

namespace {

// True only if both are plain variables of the same kind in the same place. Anything computed,
// such as an element or a member, counts as different, which merely leaves the ordinary assignment
// in use.
bool sameVariable(const Expr *a, const Expr *b)
{
    if (const auto *x = dynamic_cast<const LocalVarExpr *>(a))
        if (const auto *y = dynamic_cast<const LocalVarExpr *>(b))
            return x->slot == y->slot;
    if (const auto *x = dynamic_cast<const GlobalVarExpr *>(a))
        if (const auto *y = dynamic_cast<const GlobalVarExpr *>(b))
            return x->slot == y->slot;
    if (const auto *x = dynamic_cast<const OuterVarExpr *>(a))
        if (const auto *y = dynamic_cast<const OuterVarExpr *>(b))
            return x->level == y->level && x->slot == y->slot;
    return false;
}

// L.Text: the member Text of a variable L; null otherwise.
const Expr *textOfVariable(const Expr *e)
{
    const auto *m = dynamic_cast<const MemberExpr *>(e);
    if (!m || m->name.compare(QLatin1String("Text"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const Expr *b = m->base.get();
    const bool variable = dynamic_cast<const LocalVarExpr *>(b) || dynamic_cast<const GlobalVarExpr *>(b)
                          || dynamic_cast<const OuterVarExpr *>(b);
    return variable ? b : nullptr;
}

// L.Text := L.Text + e ...: the statement that appends the lines, or null.
StmtPtr textAppend(ExprPtr &target, ExprPtr &value)
{
    // Both parameters are references and are moved from only when the pattern matches. On null the
    // caller still owns them and goes on to build an AssignStmt.
    const Expr *list = textOfVariable(target.get());
    if (!list)
        return nullptr;
    std::vector<const BinaryExpr *> adds;
    const Expr *e = value.get();
    // Walks down the left side of the sum. For L.Text + A + B the tree is ((L.Text + A) + B): the
    // outer node is met first, then the inner one, and e ends at L.Text.
    while (const auto *bin = dynamic_cast<const BinaryExpr *>(e)) {
        if (bin->op != Op::Add)
            return nullptr;
        // Inserted at the front, so that the list ends up in source order, here first the node
        // adding A and then the one adding B.
        adds.insert(adds.begin(), bin);
        e = bin->l.get();
    }
    const Expr *right = textOfVariable(e);
    if (adds.empty() || !right || !sameVariable(list, right))
        return nullptr;
    auto st = std::make_unique<TextAppendStmt>();
    // list and adds point into the value tree. The statement therefore takes over the whole value
    // as well; moving the owning pointer leaves the nodes where they are.
    st->list = right;
    st->adds = std::move(adds);
    st->target = std::move(target);
    st->value = std::move(value);
    return st;
}

} // namespace

StmtPtr Compiler::parseSimpleStatement()
{
    const Token &start = cur();
    // A statement may open with a bracket, as in (X as TList).Clear. Otherwise it has to begin
    // with a name.
    ExprPtr d = is(Tok::LParen) ? parseSuffixes(parseFactor()) : parseDesignator();
    if (is(Tok::Assign)) {
        const Token &op = cur();
        advance();
        if (!d->assignable())
            errorAt(QStringLiteral("Левая часть не может быть присвоена"), start);
        ExprPtr v = parseExpression();
        // X := X + e on a variable appends in place
        auto *bin = dynamic_cast<BinaryExpr *>(v.get());
        // The check looks at the variable, not its type, so N := N + 1 on an integer becomes an
        // AppendStmt too. Only a direct left operand counts: S := S + A + B has S + A on the left
        // and stays an assignment.
        if (bin && bin->op == Op::Add) {
            auto *lv = dynamic_cast<LocalVarExpr *>(d.get());
            auto *gv = dynamic_cast<GlobalVarExpr *>(d.get());
            auto *bl = dynamic_cast<LocalVarExpr *>(bin->l.get());
            auto *bg = dynamic_cast<GlobalVarExpr *>(bin->l.get());
            // Local slots are compared by number and global ones by object. In function F, "F := F
            // + 1" does not match, because the F on the right is a recursive call.
            if ((lv && bl && lv->slot == bl->slot) || (gv && bg && gv->slot == bg->slot)) {
                auto st = std::make_unique<AppendStmt>();
                st->pos = posOf(op);
                st->target = std::move(d);
                st->add = std::move(bin->r);
                return st;
            }
        }
        if (StmtPtr st = textAppend(d, v)) {
            st->pos = posOf(op);
            return st;
        }
        auto st = std::make_unique<AssignStmt>();
        st->pos = posOf(op);
        st->target = std::move(d);
        st->value = std::move(v);
        return st;
    }
    // These nodes do nothing on their own, so ":=" must have been forgotten. A member without
    // brackets is let through, as it may be a method call such as List.Clear.
    if (dynamic_cast<LocalVarExpr *>(d.get()) || dynamic_cast<GlobalVarExpr *>(d.get())
        || dynamic_cast<OuterVarExpr *>(d.get()) || dynamic_cast<FieldExpr *>(d.get())
        || dynamic_cast<IndexExpr *>(d.get()) || d->isLiteral() || dynamic_cast<BinaryExpr *>(d.get()))
        expected(QStringLiteral("':='"));
    auto st = std::make_unique<ExprStmt>();
    st->pos = posOf(start);
    st->e = std::move(d);
    return st;
}

StmtPtr Compiler::parseIf()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<IfStmt>();
    st->pos = posOf(t);
    st->cond = parseExpression();
    expect(Tok::KwThen);
    // The inner parseStatement takes an "else" before control returns here, so in "if A then if B
    // then X else Y" the else belongs to "if B". An empty branch leaves null.
    st->then = parseStatement();
    if (accept(Tok::KwElse))
        st->otherwise = parseStatement();
    return st;
}

StmtPtr Compiler::parseCase()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<CaseStmt>();
    st->pos = posOf(t);
    st->selector = parseExpression();
    expect(Tok::KwOf);
    // Each branch is a list of labels, a colon and one statement. A label is a single expression
    // or a pair for lo..hi, where hi is null for a single one. Labels may be any expression, not
    // just constants.
    while (!is(Tok::KwElse) && !is(Tok::KwEnd)) {
        CaseStmt::Branch br;
        do {
            ExprPtr lo = parseExpression();
            ExprPtr hi;
            if (accept(Tok::DotDot))
                hi = parseExpression();
            br.labels.push_back({std::move(lo), std::move(hi)});
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        br.body = parseStatement();
        st->branches.push_back(std::move(br));
        if (!accept(Tok::Semi)) {
            // The semicolon may be missing after the last branch, before "else" or "end".
            if (!is(Tok::KwElse) && !is(Tok::KwEnd))
                expected(QStringLiteral("';'"));
        }
    }
    if (accept(Tok::KwElse))
        st->otherwise = parseStatementList({Tok::KwEnd});
    expect(Tok::KwEnd);
    return st;
}

// Handles both "for V := A to B" and "for V in C". They share the loop variable and part ways at
// the token after it; the second form moves the variable into its own node.
StmtPtr Compiler::parseFor()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<ForStmt>();
    st->pos = posOf(t);
    const Token &v = expectIdent();
    const Sym sym = lookup(v.upper, -1);
    if (sym.kind != Sym::Local && sym.kind != Sym::Outer && sym.kind != Sym::Global)
        errorAt(QStringLiteral("Ожидается переменная цикла"), v);
    // The function's own name refers to its result slot but is not accepted as a loop variable;
    // Result is.
    if ((sym.kind == Sym::Local || sym.kind == Sym::Outer) && sym.local.resultAlias)
        errorAt(QStringLiteral("Ожидается переменная цикла"), v);
    st->var = varExpr(sym, posOf(v));
    if (!st->var->assignable())
        errorAt(QStringLiteral("Ожидается переменная цикла"), v);
    if (accept(Tok::KwIn)) {
        auto fi = std::make_unique<ForInStmt>();
        fi->pos = st->pos;
        fi->var = std::move(st->var);
        const Token &at = cur();
        fi->collection = parseExpression();
        const Expr *c = fi->collection.get();
        // Only what is known to be wrong is refused here. A literal has to be an array or a
        // string, as in "for C in 'abc'", and a null static type means the kind is not known until
        // run time.
        const bool literalOk = !c->isLiteral() || static_cast<const LiteralExpr *>(c)->v.isArray()
            || static_cast<const LiteralExpr *>(c)->v.isString();
        const TypePtr ct = c->staticType();
        if (!literalOk
            || (ct && ct->kind != TypeInfo::Array && ct->kind != TypeInfo::Set && ct->kind != TypeInfo::String
                && ct->kind != TypeInfo::Object && ct->kind != TypeInfo::Variant))
            errorAt(QStringLiteral("Для for..in ожидается массив, множество, строка или список"), at);
        expect(Tok::KwDo);
        ++loopDepth;
        fi->body = parseStatement();
        --loopDepth;
        return fi;
    }
    expect(Tok::Assign);
    st->from = parseExpression();
    if (accept(Tok::KwDownto))
        st->down = true;
    else
        expect(Tok::KwTo);
    st->to = parseExpression();
    expect(Tok::KwDo);
    // Raised for the body alone. The bounds are already parsed, and the variable needs no loop.
    ++loopDepth;
    st->body = parseStatement();
    --loopDepth;
    return st;
}

StmtPtr Compiler::parseWhile()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<WhileStmt>();
    st->pos = posOf(t);
    st->cond = parseExpression();
    expect(Tok::KwDo);
    ++loopDepth;
    st->body = parseStatement();
    --loopDepth;
    return st;
}

StmtPtr Compiler::parseRepeat()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<RepeatStmt>();
    st->pos = posOf(t);
    ++loopDepth;
    // The statement list ends at "until" by itself, so no begin and end are needed. The condition
    // is parsed after loopDepth is lowered again.
    st->body = parseStatementList({Tok::KwUntil});
    --loopDepth;
    expect(Tok::KwUntil);
    st->cond = parseExpression();
    return st;
}

StmtPtr Compiler::parseTry()
{
    const Token &t = cur();
    advance();
    // One list serves both forms, and the token that ends it decides which node is built.
    // loopDepth is left alone, so break and continue inside try still refer to the loop around it.
    auto body = parseStatementList({Tok::KwExcept, Tok::KwFinally});
    if (accept(Tok::KwFinally)) {
        auto st = std::make_unique<TryFinallyStmt>();
        st->pos = posOf(t);
        st->body = std::move(body);
        st->fin = parseStatementList({Tok::KwEnd});
        expect(Tok::KwEnd);
        return st;
    }
    expect(Tok::KwExcept);
    auto st = std::make_unique<TryExceptStmt>();
    st->pos = posOf(t);
    st->body = std::move(body);
    // "on" is an ordinary identifier to the lexer. Only when it comes first after "except" are
    // typed handlers read; otherwise the whole part is one handler for any exception.
    if (!(is(Tok::Ident) && cur().upper == QLatin1String("ON"))) {
        st->handler = parseStatementList({Tok::KwEnd});
        expect(Tok::KwEnd);
        return st;
    }
    // on [E:] EClass do Statement; ... [else Statements] end
    while (is(Tok::Ident) && cur().upper == QLatin1String("ON")) {
        advance();
        // The first name is the variable only if a colon follows. In "on E: EAbort do" E is the
        // variable; in "on EAbort do" the same token is the class and name becomes null.
        const Token *name = &expectIdent();
        const Token *cls = name;
        if (accept(Tok::Colon))
            cls = &expectIdent();
        else
            name = nullptr;
        if (!isExceptionClass(cls->upper))
            errorAt(QStringLiteral("Неизвестный класс исключения: '%1'").arg(cls->text), *cls);
        expect(Tok::KwDo);
        TryExceptStmt::On on;
        on.className = cls->upper;
        if (name) {
            auto type = std::make_shared<TypeInfo>();
            type->kind = TypeInfo::Object;
            type->name = cls->text;
            // Each handler gets a hidden variable of its own, typed as an object so that members
            // such as E.Message are resolved while running.
            const Sym var = newTemp(type, name->text);
            on.var = varExpr(var, posOf(*name));
            blockScope.emplace_back(name->upper, var);
        }
        // The name is bound for this statement only and removed right after, so the next handler
        // may use it again.
        on.body = parseStatement();
        if (name)
            blockScope.pop_back();
        st->ons.push_back(std::move(on));
        if (!accept(Tok::Semi))
            break;
    }
    if (accept(Tok::KwElse))
        st->otherwise = parseStatementList({Tok::KwEnd});
    expect(Tok::KwEnd);
    return st;
}

StmtPtr Compiler::parseWith()
{
    const Token &t = cur();
    advance();
    // with A, B do S is with A do with B do S
    std::vector<std::unique_ptr<WithStmt>> chain;
    do {
        const Token &at = cur();
        auto w = std::make_unique<WithStmt>();
        w->pos = posOf(t);
        // Targets are pushed as they are parsed, so in "with A, B do" the name B is already looked
        // up within A.
        w->target = parseExpression();
        const TypePtr st = w->target->staticType();
        const bool literal = w->target->isLiteral() && !static_cast<LiteralExpr *>(w->target.get())->v.isObject();
        if (literal || (st && st->kind != TypeInfo::Record && st->kind != TypeInfo::Object && st->kind != TypeInfo::Variant))
            errorAt(QStringLiteral("Оператор with применим к записи или объекту"), at);
        // A record that can be assigned is used in place: its fields are found by index at compile
        // time and writes reach the record itself. Other targets are put in a hidden variable, so
        // they need not be evaluated again for each name.
        if (st && st->kind == TypeInfo::Record && w->target->assignable()) {
            withScopes.push_back({w->target.get(), st});
        } else {
            w->temp = varExpr(newTemp(TypeInfo::variant(), QStringLiteral("(with)")), posOf(at));
            withScopes.push_back({w->temp.get(), nullptr});
        }
        chain.push_back(std::move(w));
    } while (accept(Tok::Comma));
    expect(Tok::KwDo);
    StmtPtr body = parseStatement();
    for (size_t i = 0; i < chain.size(); ++i)
        withScopes.pop_back();
    // Wraps from the inside out: for A, B the statement becomes the body of B and B the body of A,
    // which is returned.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->body = std::move(body);
        body = std::move(*it);
    }
    return body;
}

StmtPtr Compiler::parseRaise()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<RaiseStmt>();
    st->pos = posOf(t);
    // A raise with nothing behind it leaves e null. The tokens listed are those that can follow a
    // statement, so none of them starts an expression.
    if (!is(Tok::Semi) && !is(Tok::KwEnd) && !is(Tok::KwElse) && !is(Tok::KwUntil) && !is(Tok::End)
        && !is(Tok::KwExcept) && !is(Tok::KwFinally))
        st->e = parseExpression();
    return st;
}

StmtPtr Compiler::parseExit()
{
    const Token &t = cur();
    advance();
    auto st = std::make_unique<ExitStmt>();
    st->pos = posOf(t);
    // "Exit" and "Exit()" carry no value. "Exit(V)" is allowed only in a function, because it
    // needs a result slot to store V in.
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            if (!fctx || !fctx->fn->isFunction)
                errorAt(QStringLiteral("Exit со значением допустим только в функции"), t);
            st->value = parseExpression();
            // The slot is known by now, since parseFunction sets it before the body. It is
            // addressed directly, which works even when a parameter hides the name Result.
            st->result = std::make_unique<LocalVarExpr>(fctx->fn->resultSlot, fctx->fn->result);
        }
        expect(Tok::RParen);
    }
    return st;
}

// ---- expressions -------------------------------------------------------------------------------------

ExprPtr Compiler::finish(ExprPtr e, Pos at)
{
    // Last step for a new expression node: it stores the position and checks the height. The
    // caller therefore has to set depth beforehand.
    e->pos = at;
    if (e->depth > kMaxExprDepth)
        errorAt(QStringLiteral("Слишком сложное выражение"), at);
    return e;
}

// Two literals are computed on the spot, which is what makes constant expressions possible.
// Everything else becomes a LogicExpr for "and" and "or", or a BinaryExpr. If the computation
// fails, the operands are still untouched and the node is built as usual, so the error occurs only
// if the code is run.
ExprPtr Compiler::makeBinary(Op op, ExprPtr l, ExprPtr r, const Token &at)
{
    if (l->isLiteral() && r->isLiteral()) {
        try {
            const Value v = binaryOp(op, static_cast<LiteralExpr *>(l.get())->v, static_cast<LiteralExpr *>(r.get())->v);
            return finish(std::make_unique<LiteralExpr>(v), posOf(at));
        } catch (const RuntimeError &) {
            // left for run time
        }
    }
    if (op == Op::And || op == Op::Or) {
        auto e = std::make_unique<LogicExpr>();
        e->isAnd = op == Op::And;
        // Read before the operands are moved into the node; afterwards l and r are null. The same
        // order is kept wherever a node takes over its children.
        e->depth = std::max(l->depth, r->depth) + 1;
        e->l = std::move(l);
        e->r = std::move(r);
        return finish(std::move(e), posOf(at));
    }
    auto e = std::make_unique<BinaryExpr>();
    e->op = op;
    e->depth = std::max(l->depth, r->depth) + 1;
    e->l = std::move(l);
    e->r = std::move(r);
    return finish(std::move(e), posOf(at));
}

// Folds like makeBinary, so "-5" becomes one literal and can serve as an array bound or default
// value.
ExprPtr Compiler::makeUnary(Op op, ExprPtr x, const Token &at)
{
    if (x->isLiteral()) {
        try {
            return finish(std::make_unique<LiteralExpr>(unaryOp(op, static_cast<LiteralExpr *>(x.get())->v)), posOf(at));
        } catch (const RuntimeError &) {
        }
    }
    auto e = std::make_unique<UnaryExpr>();
    e->op = op;
    e->depth = x->depth + 1;
    e->e = std::move(x);
    return finish(std::move(e), posOf(at));
}

// The lowest of four levels: comparison, then parseSimple for sums, parseTerm for products and
// parseFactor for single operands. "and" is a product here, so A = B and C means A = (B and C).
// One comparison is read at most; in A < B < C the second "<" is left for the caller, which finds
// it unexpected.
ExprPtr Compiler::parseExpression()
{
    NestGuard g(*this, cur());
    ExprPtr l = parseSimple();
    Op op;
    switch (cur().t) {
    case Tok::Eq: op = Op::Eq; break;
    case Tok::Ne: op = Op::Ne; break;
    case Tok::Lt: op = Op::Lt; break;
    case Tok::Gt: op = Op::Gt; break;
    case Tok::Le: op = Op::Le; break;
    case Tok::Ge: op = Op::Ge; break;
    case Tok::KwIn: op = Op::In; break;
    case Tok::KwIs: {
        const Token &at = cur();
        advance();
        return makeIs(std::move(l), false, at);
    }
    default: return l;
    }
    const Token &at = cur();
    advance();
    ExprPtr r = parseSimple();
    return makeBinary(op, std::move(l), std::move(r), at);
}

// Adds up terms from left to right, so A - B - C is (A - B) - C. A leading sign covers the whole
// first term: -7 mod 4 is -(7 mod 4), which is -3.
ExprPtr Compiler::parseSimple()
{
    ExprPtr l;
    const Token &first = cur();
    if (is(Tok::Minus) || is(Tok::Plus)) {
        const bool neg = is(Tok::Minus);
        advance();
        ExprPtr t = parseTerm();
        l = neg ? makeUnary(Op::Neg, std::move(t), first) : makeUnary(Op::Plus, std::move(t), first);
    } else {
        l = parseTerm();
    }
    for (;;) {
        Op op;
        switch (cur().t) {
        case Tok::Plus: op = Op::Add; break;
        case Tok::Minus: op = Op::Sub; break;
        case Tok::KwOr: op = Op::Or; break;
        case Tok::KwXor: op = Op::Xor; break;
        default: return l;
        }
        const Token &at = cur();
        advance();
        ExprPtr r = parseTerm();
        l = makeBinary(op, std::move(l), std::move(r), at);
    }
}

ExprPtr Compiler::parseTerm()
{
    ExprPtr l = parseFactor();
    for (;;) {
        Op op;
        switch (cur().t) {
        case Tok::Star: op = Op::Mul; break;
        case Tok::Slash: op = Op::FDiv; break;
        case Tok::KwDiv: op = Op::IDiv; break;
        case Tok::KwMod: op = Op::Mod; break;
        case Tok::KwAnd: op = Op::And; break;
        case Tok::KwShl: op = Op::Shl; break;
        case Tok::KwShr: op = Op::Shr; break;
        case Tok::Ident:
            // "as" is an ordinary identifier to the lexer, but a name cannot follow a complete
            // operand otherwise. It binds like a product and takes just a class name, so a member
            // of the result needs brackets: (X as TList).Count.
            if (cur().upper == QLatin1String("AS")) {
                const Token &at = cur();
                advance();
                l = makeIs(std::move(l), true, at);
                continue;
            }
            return l;
        default: return l;
        }
        const Token &at = cur();
        advance();
        ExprPtr r = parseFactor();
        l = makeBinary(op, std::move(l), std::move(r), at);
    }
}

ExprPtr Compiler::parseFactor()
{
    const Token &t = cur();
    NestGuard g(*this, t);
    switch (t.t) {
    case Tok::Int: advance(); return finish(std::make_unique<LiteralExpr>(Value(t.i)), posOf(t));
    case Tok::Float: advance(); return finish(std::make_unique<LiteralExpr>(Value(t.d)), posOf(t));
    case Tok::Str: advance(); return finish(std::make_unique<LiteralExpr>(Value(t.text)), posOf(t));
    case Tok::KwNil: advance(); return finish(std::make_unique<LiteralExpr>(Value::nil()), posOf(t));
    case Tok::KwNot: {
        advance();
        ExprPtr e = parseFactor();
        return makeUnary(Op::Not, std::move(e), t);
    }
    // Signs after another operator, as in A * -B. At the start of a sum parseSimple has already
    // taken the sign.
    case Tok::Minus:
    case Tok::Plus: {
        advance();
        ExprPtr e = parseFactor();
        return makeUnary(t.t == Tok::Minus ? Op::Neg : Op::Plus, std::move(e), t);
    }
    case Tok::LParen: {
        advance();
        ExprPtr e = parseExpression();
        expect(Tok::RParen);
        return parseSuffixes(std::move(e));
    }
    case Tok::LBrack: {
        advance();
        auto set = std::make_unique<SetExpr>();
        int depth = 1;
        bool allLiteral = true;
        if (!is(Tok::RBrack)) {
            do {
                ExprPtr lo = parseExpression();
                ExprPtr hi;
                if (accept(Tok::DotDot))
                    hi = parseExpression();
                depth = std::max(depth, std::max(lo->depth, hi ? hi->depth : 0) + 1);
                // An empty [] stays literal. A range such as 1..3 does not, even with constant
                // bounds, and needs a SetExpr.
                allLiteral = allLiteral && lo->isLiteral() && !hi;
                set->items.push_back({std::move(lo), std::move(hi)});
            } while (accept(Tok::Comma));
        }
        expect(Tok::RBrack);
        // Square brackets serve for sets and for array arguments alike. [1, 2, 3] becomes one
        // array literal, so it counts as constant and is not rebuilt on each evaluation.
        if (allLiteral) {
            std::vector<Value> items;
            for (const auto &it : set->items)
                items.push_back(static_cast<LiteralExpr *>(it.first.get())->v);
            return finish(std::make_unique<LiteralExpr>(Value(makeArray(std::move(items)))), posOf(t));
        }
        set->depth = depth;
        return finish(std::move(set), posOf(t));
    }
    case Tok::Ident: return parseDesignator();
    case Tok::Error: errorAt(QString(), t);
    case Tok::At:
    case Tok::Caret: errorAt(QStringLiteral("Указатели не поддерживаются"), t);
    default: break;
    }
    errorAt(QStringLiteral("Ожидается выражение"), t);
}

std::vector<ExprPtr> Compiler::parseArgs()
{
    std::vector<ExprPtr> args;
    expect(Tok::LParen);
    if (!is(Tok::RParen)) {
        do {
            args.push_back(parseExpression());
        } while (accept(Tok::Comma));
    }
    expect(Tok::RParen);
    return args;
}

// Expects a Local, Outer or Global symbol; whatever is not one of the first two is treated as a
// global with a slot.
ExprPtr Compiler::varExpr(const Sym &sym, Pos at)
{
    if (sym.kind == Sym::Local) {
        auto e = std::make_unique<LocalVarExpr>(sym.local.slot, sym.local.type);
        return finish(std::move(e), at);
    }
    if (sym.kind == Sym::Outer)
        return finish(std::make_unique<OuterVarExpr>(sym.level, sym.local.slot, sym.local.type), at);
    return finish(std::make_unique<GlobalVarExpr>(sym.slot), at);
}

// Builds the call node for a function of the script, a host method or a built-in. The token is the
// name as written and is used for messages and position.
ExprPtr Compiler::makeCall(const Sym &sym, std::vector<ExprPtr> args, const Token &at)
{
    const int n = int(args.size());
    // Comes before the checks below, which index the parameter list by argument number and rely on
    // there being no more arguments than parameters.
    if (!sym.accepts(n)) {
        if (n < sym.minArgs())
            errorAt(QStringLiteral("Недостаточно параметров для '%1'").arg(at.text), at);
        errorAt(QStringLiteral("Слишком много параметров для '%1'").arg(at.text), at);
    }
    int depth = 1;
    for (const ExprPtr &a : args)
        depth = std::max(depth, a->depth + 1);
    // An argument passed by reference has to be something that can be assigned, so F(A + 1) is
    // refused. The number in the message counts from 1.
    auto checkVar = [&](int i) {
        if (i < n && !args[size_t(i)]->assignable())
            errorAt(QStringLiteral("Параметр %1 функции '%2' должен быть переменной").arg(i + 1).arg(at.text),
                    args[size_t(i)]->pos);
    };
    if (sym.kind == Sym::Builtin) {
        // The mask holds one bit per parameter in 32 bits, so the loop stops there; shifting
        // further would be undefined.
        for (int i = 0; i < n && i < 32; ++i)
            if (sym.builtin->varMask & (1u << i))
                checkVar(i);
        auto e = std::make_unique<CallBuiltinExpr>();
        e->b = sym.builtin;
        e->args = std::move(args);
        e->depth = depth;
        return finish(std::move(e), posOf(at));
    }
    if (sym.kind == Sym::Func) {
        for (int i = 0; i < n; ++i)
            if (sym.fn->params[size_t(i)].byRef)
                checkVar(i);
        auto e = std::make_unique<CallUserExpr>();
        e->fn = sym.fn;
        e->args = std::move(args);
        e->depth = depth;
        return finish(std::move(e), posOf(at));
    }
    auto e = std::make_unique<CallMethodExpr>();
    e->m = sym.method;
    e->args = std::move(args);
    e->depth = depth;
    return finish(std::move(e), posOf(at));
}

// Names inside "with" are tried against the targets first, so a field hides a local variable of
// the same name. Null from parseWithName means the ordinary lookup applies.
ExprPtr Compiler::parseDesignator()
{
    const Token &id = expectIdent();
    if (!withScopes.empty())
        if (ExprPtr w = parseWithName(id))
            return parseSuffixes(std::move(w));
    return parseSuffixes(parseNamed(id));
}

namespace {
// The argument expressions of a call node.
std::vector<const Expr *> callArgs(const Expr *e)
{
    // Stays null for a node that is not a call, and the result is then empty. The pointers
    // returned are borrowed; the call node still owns its arguments.
    const std::vector<ExprPtr> *args = nullptr;
    if (auto *b = dynamic_cast<const CallBuiltinExpr *>(e))
        args = &b->args;
    else if (auto *u = dynamic_cast<const CallUserExpr *>(e))
        args = &u->args;
    else if (auto *m = dynamic_cast<const CallMethodExpr *>(e))
        args = &m->args;
    std::vector<const Expr *> r;
    if (args)
        for (const ExprPtr &a : *args)
            r.push_back(a.get());
    return r;
}
} // namespace

// A name inside "with": a field of a record target when the compiler knows
// it; with object targets in between, a node that asks them while running.
// Null when no with target can have the name.
ExprPtr Compiler::parseWithName(const Token &id)
{
    std::vector<const Expr *> dynamic;
    ExprPtr field;
    // Goes from the innermost target outwards and ends at the first record that has the field.
    // Targets of unknown kind passed on the way are collected, as they lie closer and have to be
    // asked first while running.
    for (auto it = withScopes.rbegin(); it != withScopes.rend() && !field; ++it) {
        if (!it->recordType) {
            dynamic.push_back(it->target);
            continue;
        }
        const int i = it->recordType->fieldIndex(id.upper);
        if (i < 0)
            continue;
        auto f = std::make_unique<FieldExpr>();
        // Refers to the target without owning it, since the target belongs to the WithStmt around
        // this name.
        f->base = finish(std::make_unique<RefExpr>(it->target), posOf(id));
        f->index = i;
        f->type = it->recordType->fields[size_t(i)].type;
        f->name = id.text;
        field = finish(std::move(f), posOf(id));
    }
    if (dynamic.empty())
        return field;
    auto w = std::make_unique<WithMemberExpr>();
    w->scopes = std::move(dynamic);
    w->name = id.text;
    w->call = is(Tok::LParen);
    if (field) {
        // What the name means if none of the objects has such a member: the record field found
        // further out, or the ordinary meaning outside "with". Without either, the name is left
        // entirely to run time.
        w->fallback = std::move(field);
    } else if (lookup(id.upper, -1).kind != Sym::None) {
        w->fallback = parseNamed(id);
        // parseNamed has read the brackets if the name is a function. The same arguments then have
        // to serve a method of the target too, so they are borrowed from the fallback and not
        // parsed twice.
        if (w->call && !is(Tok::LParen))
            w->args = callArgs(w->fallback.get());
    }
    // The brackets are still there when there is no fallback or it is not a call. The arguments
    // are then read here and owned by this node.
    if (w->call && is(Tok::LParen)) {
        w->ownArgs = parseArgs();
        for (const ExprPtr &a : w->ownArgs)
            w->args.push_back(a.get());
    }
    if (!w->call && is(Tok::LBrack)) { // Strings[i]: an indexed property, or the fallback indexed
        const Token &at = cur();
        advance();
        std::vector<ExprPtr> idx;
        do {
            idx.push_back(parseExpression());
        } while (accept(Tok::Comma));
        expect(Tok::RBrack);
        // Only borrowed pointers; the expressions themselves go to the fallback's IndexExpr below,
        // or to ownIndex when there is no fallback. They stay at their addresses in both cases.
        for (const ExprPtr &i : idx)
            w->index.push_back(i.get());
        if (w->fallback) {
            auto ix = std::make_unique<IndexExpr>();
            ix->depth = w->fallback->depth + 1;
            for (const ExprPtr &i : idx)
                ix->depth = std::max(ix->depth, i->depth + 1);
            ix->base = std::move(w->fallback);
            ix->index = std::move(idx);
            w->fallback = finish(std::move(ix), posOf(at));
        } else {
            w->ownIndex = std::move(idx);
        }
    }
    for (const Expr *a : w->args)
        w->depth = std::max(w->depth, a->depth + 1);
    for (const Expr *i : w->index)
        w->depth = std::max(w->depth, i->depth + 1);
    if (w->fallback)
        w->depth = std::max(w->depth, w->fallback->depth + 1);
    return finish(std::move(w), posOf(id));
}

// Turns a name into a node according to what lookup() finds. Reads the brackets of a call or cast,
// and ".Create" after a class, but leaves other suffixes to parseSuffixes.
ExprPtr Compiler::parseNamed(const Token &id)
{
    const bool hasArgs = is(Tok::LParen);
    Sym sym = lookup(id.upper, -1);
    if (sym.kind == Sym::None)
        errorAt(QStringLiteral("Неизвестный идентификатор: '%1'").arg(id.text), id);
    ExprPtr e;
    switch (sym.kind) {
    case Sym::Local:
    case Sym::Outer:
        // The token after the name decides: "F := 1" sets the result, while "F", "F(2)" and "F +
        // 1" call the function. In an expression Result is the way to read the value so far.
        if (sym.local.resultAlias && !is(Tok::Assign)) {
            // the function's own name outside an assignment: a recursive call
            Sym call;
            call.kind = Sym::Func;
            call.fn = sym.local.aliasOf;
            std::vector<ExprPtr> args;
            if (hasArgs)
                args = parseArgs();
            e = makeCall(call, std::move(args), id);
            break;
        }
        e = varExpr(sym, posOf(id));
        break;
    case Sym::Global: e = varExpr(sym, posOf(id)); break;
    case Sym::Const: e = finish(std::make_unique<LiteralExpr>(sym.constValue), posOf(id)); break;
    case Sym::Class: {
        // Exception classes are not cast this way; for them a bracket right after the name ends in
        // the error that ".Create" is expected.
        if (hasArgs && !isExceptionClass(sym.className)) {
            // TClass(x): a checked cast, as "x as TClass"
            const Token &open = cur();
            std::vector<ExprPtr> args = parseArgs();
            if (args.size() != 1)
                errorAt(QStringLiteral("Приведение к %1 ожидает один объект").arg(id.text), open);
            if (TypePtr st = args[0]->staticType(); st && st->kind != TypeInfo::Object && st->kind != TypeInfo::Variant)
                errorAt(QStringLiteral("Приведение к %1 применимо только к объектам").arg(id.text), open);
            auto x = std::make_unique<IsExpr>();
            x->depth = args[0]->depth + 1;
            x->e = std::move(args[0]);
            x->className = id.text;
            x->cast = true;
            e = finish(std::move(x), posOf(id));
            break;
        }
        if (!accept(Tok::Dot))
            expected(QStringLiteral("'.Create'"));
        const Token &m = expectName();
        const bool exception = isExceptionClass(sym.className);
        const bool fmt = exception && m.upper == QLatin1String("CREATEFMT");
        if (m.upper != QLatin1String("CREATE") && !fmt)
            errorAt(QStringLiteral("Ожидается 'Create'"), m);
        std::vector<ExprPtr> args;
        if (is(Tok::LParen))
            args = parseArgs();
        if (exception) {
            // Create takes one message and CreateFmt a text with an array of values, so args[0]
            // and, for CreateFmt, args[1] exist below this check.
            if (args.size() != (fmt ? 2u : 1u))
                errorAt(fmt ? QStringLiteral("%1.CreateFmt ожидает текст и массив значений").arg(id.text)
                            : QStringLiteral("%1.Create ожидает текст сообщения").arg(id.text),
                        m);
            auto ex = std::make_unique<ExceptionCreateExpr>();
            ex->className = id.text;
            ex->depth = args[0]->depth + 1;
            ex->msg = std::move(args[0]);
            if (fmt) {
                ex->depth = std::max(ex->depth, args[1]->depth + 1);
                ex->fmtArgs = std::move(args[1]);
            }
            e = finish(std::move(ex), posOf(id));
        } else {
            if (!args.empty())
                errorAt(QStringLiteral("Слишком много параметров для '%1'").arg(m.text), m);
            auto c = std::make_unique<CreateObjectExpr>();
            c->className = sym.className;
            e = finish(std::move(c), posOf(id));
        }
        break;
    }
    case Sym::Func:
    case Sym::Method:
    case Sym::Builtin: {
        std::vector<ExprPtr> args;
        if (hasArgs)
            args = parseArgs();
        // The number of arguments is known only now, so the name is looked up again with it. If a
        // nested F takes one argument and the script's F takes two, F(1, 2) goes to the script's.
        const Sym fitting = lookup(id.upper, int(args.size()));
        // If nothing callable turns up, the first symbol is used, and makeCall reports its
        // parameter count as the error.
        e = makeCall(fitting.callable() ? fitting : sym, std::move(args), id);
        break;
    }
    case Sym::None: break;
    }
    return e;
}

// Builds the node for both "is" and "as"; cast tells them apart. The class name is stored as
// written and not checked here. An operand known not to be an object is refused, one of unknown
// type is let through.
ExprPtr Compiler::makeIs(ExprPtr e, bool cast, const Token &at)
{
    if (!is(Tok::Ident))
        expected(QStringLiteral("имя класса"));
    const Token &c = cur();
    advance();
    if (e->isLiteral() && !static_cast<LiteralExpr *>(e.get())->v.isObject())
        errorAt(QStringLiteral("Оператор '%1' применим только к объектам").arg(at.text), at);
    if (TypePtr st = e->staticType(); st && st->kind != TypeInfo::Object && st->kind != TypeInfo::Variant)
        errorAt(QStringLiteral("Оператор '%1' применим только к объектам").arg(at.text), at);
    auto x = std::make_unique<IsExpr>();
    x->depth = e->depth + 1;
    x->e = std::move(e);
    x->className = c.text;
    x->cast = cast;
    return finish(std::move(x), posOf(at));
}

// Applies ".Name", "(...)" after a member and "[...]" one after another, each wrapping the
// expression so far. It loops instead of recursing, so a long chain is bounded by the depth check
// in finish().
ExprPtr Compiler::parseSuffixes(ExprPtr e)
{
    for (;;) {
        if (is(Tok::Dot)) {
            advance();
            const Token &name = expectName();
            // With a known record type the field is resolved to its index now, and a wrong name is
            // an error. For anything else the member is kept by name and looked up while running.
            if (TypePtr st = e->staticType(); st && st->kind == TypeInfo::Record) {
                const int i = st->fieldIndex(name.upper);
                if (i < 0)
                    errorAt(QStringLiteral("В записи %1 нет поля '%2'").arg(st->name, name.text), name);
                if (is(Tok::LParen))
                    errorAt(QStringLiteral("Поле '%1' не является методом").arg(name.text), cur());
                auto f = std::make_unique<FieldExpr>();
                f->depth = e->depth + 1;
                f->base = std::move(e);
                f->index = i;
                f->type = st->fields[size_t(i)].type;
                f->name = name.text;
                e = finish(std::move(f), posOf(name));
                continue;
            }
            if (is(Tok::LParen)) {
                auto c = std::make_unique<MemberCallExpr>();
                c->depth = e->depth + 1;
                c->base = std::move(e);
                c->name = name.text;
                c->args = parseArgs();
                for (const ExprPtr &a : c->args)
                    c->depth = std::max(c->depth, a->depth + 1);
                e = finish(std::move(c), posOf(name));
            } else if (is(Tok::LBrack)) {
                advance();
                auto c = std::make_unique<MemberIndexExpr>();
                c->depth = e->depth + 1;
                c->base = std::move(e);
                c->name = name.text;
                do {
                    c->index.push_back(parseExpression());
                    c->depth = std::max(c->depth, c->index.back()->depth + 1);
                } while (accept(Tok::Comma));
                expect(Tok::RBrack);
                e = finish(std::move(c), posOf(name));
            } else {
                auto m = std::make_unique<MemberExpr>();
                m->depth = e->depth + 1;
                m->base = std::move(e);
                m->name = name.text;
                e = finish(std::move(m), posOf(name));
            }
        } else if (is(Tok::LBrack)) {
            const Token &at = cur();
            advance();
            auto ix = std::make_unique<IndexExpr>();
            ix->depth = e->depth + 1;
            ix->base = std::move(e);
            do {
                ix->index.push_back(parseExpression());
                ix->depth = std::max(ix->depth, ix->index.back()->depth + 1);
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            e = finish(std::move(ix), posOf(at));
        } else if (is(Tok::LParen)) {
            // Calls of functions have been read by parseNamed already, so a bracket here follows a
            // variable, an element or the result of another call.
            errorAt(QStringLiteral("Выражение не является функцией"), cur());
        } else {
            return e;
        }
    }
}

} // namespace

// Compiles the script's text and installs the new program only when all of it has succeeded. On an
// error the old program is removed too, the message and position are stored in the script, and
// false is returned.
bool compileScript(TfsScript::Impl &s)
{
    auto prog = std::make_shared<Program>();
    std::vector<ProgramPtr> keep;
    try {
        Compiler c(&s, tokenize(s.text), prog.get());
        try {
            c.compileProgram();
        } catch (const RuntimeError &e) {
            // Caught while the Compiler still exists, because its current token gives the
            // position. The CompileError thrown here is caught by the outer handler.
            c.conversionError(e);
        }
        keep = std::move(c.keepAlive);
    } catch (const CompileError &e) {
        s.program.reset();
        s.compiled = false;
        s.setError(e.msg, e.line, e.col);
        return false;
    }
    // From here on the program itself holds the parent programs its calls point into.
    prog->parents = std::move(keep);
    s.program = prog;
    s.compiled = true;
    // The new program has its own global slots, so globals prepared for the previous one no longer
    // count.
    s.globalsReady = false;
    s.errorMsg.clear();
    s.errorLine = s.errorCol = 0;
    return true;
}

// Compiles one expression against the names of the script's current program. Unlike compileScript
// it leaves the script's error fields alone and throws an EfsScriptError with the position.
ExprPtr compileExpression(TfsScript::Impl &s, const QString &text)
{
    try {
        Compiler c(&s, tokenize(text), s.program.get());
        try {
            return c.compileExpressionOnly();
        } catch (const RuntimeError &e) {
            c.conversionError(e);
        }
    } catch (const CompileError &e) {
        throw EfsScriptError(e.msg, e.line, e.col);
    }
}

// Parses a host method's header outside any script. The empty program gives lookups somewhere to
// search, so default values can use literals and built-in constants; the result keeps no pointer
// to it.
MethodPtr parseMethodDeclaration(const QString &declaration)
{
    Program dummy;
    try {
        Compiler c(nullptr, tokenize(declaration), &dummy);
        return c.parseMethodDeclaration();
    } catch (const CompileError &e) {
        raiseError(QStringLiteral("TfsScript.AddMethod: cannot parse the declaration \"%1\": %2 at %3:%4")
                       .arg(declaration, e.msg)
                       .arg(e.line)
                       .arg(e.col));
    } catch (const RuntimeError &e) {
        // A failed conversion, for instance of a default value, has no position, so this message
        // comes without line and column.
        raiseError(QStringLiteral("TfsScript.AddMethod: cannot parse the declaration \"%1\": %2").arg(declaration, e.msg));
    }
}

} // namespace fs
