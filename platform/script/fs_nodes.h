#pragma once
// Nodes of the compiled tree (internal).
#include "fs_engine.h"

namespace fs {

enum class Op { Add, Sub, Mul, FDiv, IDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, In, Neg, Plus, Not };

Value binaryOp(Op op, const Value &a, const Value &b);
Value unaryOp(Op op, const Value &a);

struct LiteralExpr : Expr
{
    Value v;
    explicit LiteralExpr(Value val) : v(std::move(val)) {}
    Value eval(Exec &) const override { return v; }
    bool isLiteral() const override { return true; }
};

// Stores v in the variable of type t: converted, and counted against the memory cap.
// Converted straight into the variable: the loops of every script pass here.
inline void store(Exec &ex, Value &to, const TypeInfo &t, Value v)
{
    if (fitsType(t, v))
        to = std::move(v);
    else
        to = coerce(t, std::move(v));
    ex.charge(to);
}

struct LocalVarExpr : Expr
{
    int slot;
    TypePtr type;
    bool readOnly = false;
    LocalVarExpr(int s, TypePtr t) : slot(s), type(std::move(t)) {}
    Value eval(Exec &ex) const override { return ex.frame[slot]; }
    Value *ref(Exec &ex) const override { return &ex.frame[slot]; }
    bool assignable() const override { return !readOnly; }
    void assign(Exec &ex, Value v) const override { store(ex, ex.frame[slot], *type, std::move(v)); }
    TypePtr staticType() const override { return type; }
};

// A variable of an enclosing function, seen from a function nested in it.
struct OuterVarExpr : Expr
{
    int level;
    int slot;
    TypePtr type;
    OuterVarExpr(int l, int s, TypePtr t) : level(l), slot(s), type(std::move(t)) {}
    Value eval(Exec &ex) const override { return ex.display[level][slot]; }
    Value *ref(Exec &ex) const override { return &ex.display[level][slot]; }
    bool assignable() const override { return true; }
    void assign(Exec &ex, Value v) const override { store(ex, ex.display[level][slot], *type, std::move(v)); }
    TypePtr staticType() const override { return type; }
};

struct GlobalVarExpr : Expr
{
    SlotPtr slot;
    explicit GlobalVarExpr(SlotPtr s) : slot(std::move(s)) {}
    Value eval(Exec &) const override { return slot->value; }
    Value *ref(Exec &) const override { return slot->isConst ? nullptr : &slot->value; }
    bool assignable() const override { return !slot->isConst; }
    void assign(Exec &ex, Value v) const override;
    TypePtr staticType() const override { return slot->type; }
};

// Another node's expression, not owned (the target of a with statement).
struct RefExpr : Expr
{
    const Expr *target;
    explicit RefExpr(const Expr *t) : target(t) {}
    Value eval(Exec &ex) const override { return target->eval(ex); }
    Value *ref(Exec &ex) const override { return target->ref(ex); }
    bool assignable() const override { return target->assignable(); }
    void assign(Exec &ex, Value v) const override { target->assign(ex, std::move(v)); }
    TypePtr staticType() const override { return target->staticType(); }
};

// A field of a record whose type the compiler knows.
struct FieldExpr : Expr
{
    ExprPtr base;
    int index = 0;
    TypePtr type;
    QString name;
    Value eval(Exec &ex) const override;
    Value *ref(Exec &ex) const override;
    bool assignable() const override { return true; }
    void assign(Exec &ex, Value v) const override;
    TypePtr staticType() const override { return type; }
};

// A name inside "with X do" where X is an object or a value the compiler
// cannot see into: a member of the innermost such X that has one, else the
// name as it resolves outside (fallback; none when it names nothing there).
struct WithMemberExpr : Expr
{
    std::vector<const Expr *> scopes; // innermost first
    QString name;
    bool call = false;                // written with arguments
    std::vector<ExprPtr> ownArgs;
    std::vector<const Expr *> args;   // ownArgs, or those of the fallback call
    std::vector<ExprPtr> ownIndex;
    std::vector<const Expr *> index;  // Name[i]: ownIndex, or those of the fallback
    ExprPtr fallback;
    mutable MemberCache cache;
    Value eval(Exec &ex) const override;
    bool assignable() const override { return true; }
    void assign(Exec &ex, Value v) const override;

private:
    const Value *owner(Exec &ex, Value &holder) const;
};

// x is TClass, x as TClass.
struct IsExpr : Expr
{
    ExprPtr e;
    QString className; // as written
    bool cast = false; // "as"
    Value eval(Exec &ex) const override;
};

struct UnaryExpr : Expr
{
    Op op;
    ExprPtr e;
    Value eval(Exec &ex) const override;
};

struct BinaryExpr : Expr
{
    Op op;
    ExprPtr l, r;
    Value eval(Exec &ex) const override;
};

// "and" / "or" that skip the right side when the left one is a decisive Boolean.
struct LogicExpr : Expr
{
    bool isAnd;
    ExprPtr l, r;
    Value eval(Exec &ex) const override;
};

struct IndexExpr : Expr
{
    ExprPtr base;
    std::vector<ExprPtr> index;
    Value eval(Exec &ex) const override;
    Value *ref(Exec &ex) const override;
    bool assignable() const override { return true; }
    void assign(Exec &ex, Value v) const override;
    TypePtr staticType() const override;
};

// obj.Name, and rec.Name of a record the compiler could not type.
struct MemberExpr : Expr
{
    ExprPtr base;
    QString name;
    mutable MemberCache cache;
    Value eval(Exec &ex) const override;
    Value *ref(Exec &ex) const override;
    bool assignable() const override { return true; }
    void assign(Exec &ex, Value v) const override;
};

struct MemberCallExpr : Expr
{
    ExprPtr base;
    QString name;
    std::vector<ExprPtr> args;
    mutable MemberCache cache;
    Value eval(Exec &ex) const override;
};

struct MemberIndexExpr : Expr
{
    ExprPtr base;
    QString name;
    std::vector<ExprPtr> index;
    Value eval(Exec &ex) const override;
    bool assignable() const override { return true; }
    void assign(Exec &ex, Value v) const override;
};

struct CallBuiltinExpr : Expr
{
    const Builtin *b = nullptr;
    std::vector<ExprPtr> args;
    Value eval(Exec &ex) const override;
};

struct CallUserExpr : Expr
{
    const FunctionDef *fn = nullptr;
    std::vector<ExprPtr> args;
    Value eval(Exec &ex) const override;
};

struct CallMethodExpr : Expr
{
    MethodPtr m;
    std::vector<ExprPtr> args;
    Value eval(Exec &ex) const override;
};

struct SetExpr : Expr
{
    std::vector<std::pair<ExprPtr, ExprPtr>> items; // second: upper bound of a range
    Value eval(Exec &ex) const override;
};

struct CreateObjectExpr : Expr
{
    QString className; // upper case
    Value eval(Exec &ex) const override;
};

// Exception.Create(Msg), EConvertError.CreateFmt(Msg, Args): an exception object, for raise.
struct ExceptionCreateExpr : Expr
{
    QString className; // as written
    ExprPtr msg;
    ExprPtr fmtArgs;   // CreateFmt
    Value eval(Exec &ex) const override;
    QString message(Exec &ex) const;
};

// ---- statements ---------------------------------------------------------------

struct AssignStmt : Stmt
{
    ExprPtr target;
    ExprPtr value;
    Flow exec(Exec &ex) const override;
};

// X := X + e for a variable X: appends in place when X holds a string.
struct AppendStmt : Stmt
{
    ExprPtr target; // LocalVarExpr or GlobalVarExpr
    ExprPtr add;
    Flow exec(Exec &ex) const override;
};

// L.Text := L.Text + e1 + e2 ... on a variable L: a string list takes the new
// lines at its end instead of joining and splitting all the lines it holds
// (appending in a loop stays linear). Anything else runs as the assignment.
struct TextAppendStmt : Stmt
{
    ExprPtr target;                      // L.Text on the left
    ExprPtr value;                       // the whole right side
    const Expr *list = nullptr;          // L, inside value
    std::vector<const BinaryExpr *> adds; // the '+' of value, innermost first
    Flow exec(Exec &ex) const override;
};

struct ExprStmt : Stmt
{
    ExprPtr e;
    Flow exec(Exec &ex) const override
    {
        e->eval(ex);
        return Flow::Normal;
    }
};

struct BlockStmt : Stmt
{
    std::vector<StmtPtr> list;
    Flow exec(Exec &ex) const override;
};

struct IfStmt : Stmt
{
    ExprPtr cond;
    StmtPtr then, otherwise;
    Flow exec(Exec &ex) const override;
};

struct WhileStmt : Stmt
{
    ExprPtr cond;
    StmtPtr body;
    Flow exec(Exec &ex) const override;
};

struct RepeatStmt : Stmt
{
    StmtPtr body;
    ExprPtr cond;
    Flow exec(Exec &ex) const override;
};

struct ForStmt : Stmt
{
    ExprPtr var;
    ExprPtr from, to;
    bool down = false;
    StmtPtr body;
    Flow exec(Exec &ex) const override;
};

struct CaseStmt : Stmt
{
    struct Branch
    {
        std::vector<std::pair<ExprPtr, ExprPtr>> labels;
        StmtPtr body;
    };
    ExprPtr selector;
    std::vector<Branch> branches;
    StmtPtr otherwise;
    Flow exec(Exec &ex) const override;
};

struct TryFinallyStmt : Stmt
{
    StmtPtr body, fin;
    Flow exec(Exec &ex) const override;
};

struct TryExceptStmt : Stmt
{
    // "on [E:] EClass do Statement" clauses; without them the handler runs.
    struct On
    {
        QString className; // upper case
        ExprPtr var;       // E, when named
        StmtPtr body;
    };
    StmtPtr body, handler;
    std::vector<On> ons;
    StmtPtr otherwise; // "else" after the on clauses
    Flow exec(Exec &ex) const override;
    Flow handle(Exec &ex, const QString &msg, const QString &className) const;
};

// with X do Statement. An object (or a value of unknown kind) is taken once
// into a hidden variable; a record is reached through X itself.
struct WithStmt : Stmt
{
    ExprPtr target;
    ExprPtr temp; // the hidden variable, or null for a record
    StmtPtr body;
    Flow exec(Exec &ex) const override;
};

// for X in Collection do Statement: the elements of an array or set, the
// characters of a text, the lines of a string list or the items of an
// object with Count and a default indexed property.
struct ForInStmt : Stmt
{
    ExprPtr var;
    ExprPtr collection;
    StmtPtr body;
    Flow exec(Exec &ex) const override;
};

struct RaiseStmt : Stmt
{
    ExprPtr e;
    Flow exec(Exec &ex) const override;
};

struct ExitStmt : Stmt
{
    ExprPtr value;
    ExprPtr result; // where the value goes
    Flow exec(Exec &ex) const override;
};

struct FlowStmt : Stmt
{
    Flow flow;
    explicit FlowStmt(Flow f) : flow(f) {}
    Flow exec(Exec &) const override { return flow; }
};

} // namespace fs
