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

struct LocalVarExpr : Expr
{
    int slot;
    TypePtr type;
    bool readOnly = false;
    LocalVarExpr(int s, TypePtr t) : slot(s), type(std::move(t)) {}
    Value eval(Exec &ex) const override { return ex.frame[slot]; }
    Value *ref(Exec &ex) const override { return &ex.frame[slot]; }
    bool assignable() const override { return !readOnly; }
    void assign(Exec &ex, Value v) const override;
};

struct GlobalVarExpr : Expr
{
    SlotPtr slot;
    explicit GlobalVarExpr(SlotPtr s) : slot(std::move(s)) {}
    Value eval(Exec &) const override { return slot->value; }
    Value *ref(Exec &) const override { return slot->isConst ? nullptr : &slot->value; }
    bool assignable() const override { return !slot->isConst; }
    void assign(Exec &ex, Value v) const override;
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
};

struct MemberExpr : Expr
{
    ExprPtr base;
    QString name;
    mutable MemberCache cache;
    Value eval(Exec &ex) const override;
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

// Exception.Create(Msg): the message, for raise.
struct ExceptionCreateExpr : Expr
{
    ExprPtr msg;
    Value eval(Exec &ex) const override { return Value(toText(msg->eval(ex))); }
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
    StmtPtr body, handler;
    Flow exec(Exec &ex) const override;
    Flow handle(Exec &ex, const QString &msg) const;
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
