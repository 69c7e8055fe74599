/* WMLScript grammar: pragmas, then function declarations. The actions build
 * the code nodes of each function and generate its code at the end of the
 * declaration. The parser stops at the first error. */

%define api.pure full
%define api.prefix {wmls_}
%define api.token.prefix {}
%define parse.error simple
%define lr.default-reduction accepting
%parse-param {tessaly::CompileContext* ctx}
%lex-param {tessaly::CompileContext* ctx}
%expect 1

%code requires {
#include "wmls_context.h"
#include "wmls_codegen.h"
}

%code top {
#include "wmls_symbols.h"
#define YYMALLOC tessaly::memAlloc
#define YYFREE tessaly::memFree
#define YYSTACK_USE_ALLOCA 0
}

%code {
#include "Tessaly.h"
#include "wmls_const.h"
#include "wmls_funcpool.h"
#include "wmls_pragmas.h"

using namespace tessaly;

// Tokens carry their line in their value (the few rules that need a line
// read it there), so the parser keeps no location stack.
static int wmls_lex(WMLS_STYPE* lval, CompileContext* ctx) { return lexNext(ctx, &lval->tok); }
static void wmls_error(CompileContext*, const char*) {}

// Nodes of statements and calls carry the line where they begin.
static Node* at(Node* n, int line) {
    if (n) n->line = line;
    return n;
}

#define CHECK(x) do { if (!(x)) YYABORT; } while (0)
#define NODE(lhs, expr) do { (lhs) = (expr); if (!(lhs)) YYABORT; } while (0)
}

%union {
    tessaly::Tok tok;
    tessaly::Node* node;
    int ival;
}

%token <tok> TK_IDENT TK_DEC TK_OCT TK_HEX TK_FLOAT TK_STR_DQ TK_STR_SQ
%token <tok> TK_BREAK TK_CONTINUE
%token TK_ACCESS TK_AGENT TK_DIV TK_DOMAIN TK_ELSE TK_EQUIV
%token TK_EXTERN TK_FOR TK_FUNCTION TK_HEADER TK_HTTP TK_IF TK_ISVALID TK_META
%token TK_NAME TK_PATH TK_RETURN TK_TYPEOF TK_URL TK_USE TK_USER TK_VAR TK_WHILE
%token TK_NE TK_MODASG TK_ANDAND TK_ANDASG TK_MULASG TK_INC TK_ADDASG TK_DECR
%token TK_SUBASG TK_DIVASG TK_LSH TK_LSHASG TK_LE TK_EQ TK_GE TK_RSH TK_RSHASG
%token TK_RSZ TK_RSZASG TK_XORASG TK_ORASG TK_OROR TK_IDIVASG

%type <tok> string meta_string_opt string_opt
%type <node> block statements statement var_statement var_decls var_decl
%type <node> if_statement while_statement for_statement expression expression_opt
%type <node> assignment assign_head conditional logical_or logical_and bit_or bit_xor
%type <node> bit_and equality relational shift additive multiplicative unary
%type <node> postfix call primary literal arguments argument_list
%type <ival> assign_op var_name

%%

unit
    : pragmas function_declarations
    | function_declarations
    ;

pragmas
    : pragma
    | pragmas pragma
    ;

pragma
    : TK_USE url_specifier ';'
    | TK_USE TK_ACCESS access_specifier ';'
    | TK_USE TK_META meta_specifier ';'
    ;

string
    : TK_STR_DQ
    | TK_STR_SQ
    ;

url_specifier
    : TK_URL TK_IDENT string                { CHECK(pragmaUrl(ctx, $2, $3)); }
    ;

access_specifier
    : TK_DOMAIN string                      { CHECK(pragmaAccess(ctx, &$2, nullptr)); }
    | TK_PATH string                        { CHECK(pragmaAccess(ctx, nullptr, &$2)); }
    | TK_DOMAIN string TK_PATH string       { CHECK(pragmaAccess(ctx, &$2, &$4)); }
    ;

meta_specifier
    : TK_NAME TK_STR_DQ TK_STR_DQ meta_string_opt
        { CHECK(pragmaMeta(ctx, false, $2, $3, $4.text ? &$4 : nullptr)); }
    | TK_HTTP TK_EQUIV TK_STR_DQ TK_STR_DQ meta_string_opt
        { CHECK(pragmaMeta(ctx, true, $3, $4, $5.text ? &$5 : nullptr)); }
    | TK_USER TK_AGENT string string string_opt
        { CHECK(pragmaUserAgent(ctx, $3, $4, $5.text ? &$5 : nullptr)); }
    ;

meta_string_opt
    : %empty        { $$ = tessaly::Tok{nullptr, 0, 0, 0}; }
    | TK_STR_DQ
    ;

string_opt
    : %empty        { $$ = tessaly::Tok{nullptr, 0, 0, 0}; }
    | string
    ;

function_declarations
    : function_declaration
    | function_declarations function_declaration
    ;

function_declaration
    : function_head '(' parameters_opt ')' block semicolon_opt
        { CHECK(emitFunction(ctx, $5)); }
    ;

function_head
    : TK_EXTERN TK_FUNCTION TK_IDENT        { CHECK(defineFunction(ctx, $3, true)); }
    | TK_FUNCTION TK_IDENT                  { CHECK(defineFunction(ctx, $2, false)); }
    ;

semicolon_opt
    : %empty
    | ';'
    ;

parameters_opt
    : %empty
    | parameters
    ;

parameters
    : TK_IDENT                              { CHECK(declareParam(ctx, $1)); }
    | parameters ',' TK_IDENT               { CHECK(declareParam(ctx, $3)); }
    ;

block
    : '{' '}'                               { NODE($$, nodeEmpty(ctx)); }
    | '{' statements '}'                    { $$ = $2; }
    ;

statements
    : statement                             { NODE($$, nodeList(ctx, $1)); }
    | statements statement                  { NODE($$, listAppend(ctx, $1, $2)); }
    ;

statement
    : block
    | var_statement
    | ';'                                   { NODE($$, nodeEmpty(ctx)); }
    | expression ';'                        { markDiscarded($1); $$ = $1; }
    | if_statement
    | while_statement
    | for_statement
    | TK_CONTINUE ';'                       { NODE($$, at(nodeJump(ctx, false), $1.line)); }
    | TK_BREAK ';'                          { NODE($$, at(nodeJump(ctx, true), $1.line)); }
    | TK_RETURN ';'                         { NODE($$, nodeReturn(ctx, nullptr)); }
    | TK_RETURN expression ';'              { NODE($$, nodeReturn(ctx, $2)); }
    ;

var_statement
    : TK_VAR var_decls ';'                  { $$ = $2; }
    ;

var_decls
    : var_decl                              { NODE($$, nodeList(ctx, $1)); }
    | var_decls ',' var_decl                { NODE($$, listAppend(ctx, $1, $3)); }
    ;

var_decl
    : var_name                              { NODE($$, nodeVarDecl(ctx, $1)); }
    | var_name '=' conditional
        { NODE($$, nodeAssign(ctx, $1, kAssignPlain, $3)); markDiscarded($$); }
    ;

var_name
    : TK_IDENT                              { int i = 0; CHECK(declareLocal(ctx, $1, &i)); $$ = i; }
    ;

if_statement
    : TK_IF '(' expression ')' statement                    { NODE($$, nodeIf(ctx, $3, $5, nullptr)); }
    | TK_IF '(' expression ')' statement TK_ELSE statement  { NODE($$, nodeIf(ctx, $3, $5, $7)); }
    ;

while_statement
    : TK_WHILE '(' expression ')' statement { NODE($$, nodeWhile(ctx, $3, $5)); }
    ;

for_statement
    : TK_FOR '(' expression_opt ';' expression_opt ';' expression_opt ')' statement
        { NODE($$, nodeFor(ctx, $3, $5, $7, $9)); }
    | TK_FOR '(' TK_VAR var_decls ';' expression_opt ';' expression_opt ')' statement
        { NODE($$, nodeFor(ctx, $4, $6, $8, $10)); }
    ;

expression_opt
    : %empty                                { $$ = nullptr; }
    | expression
    ;

expression
    : assignment
    | expression ',' assignment             { NODE($$, nodeComma(ctx, $1, $3)); }
    ;

assignment
    : conditional
    | assign_head assignment                { NODE($$, nodeAssign(ctx, $1->value, $1->op, $2)); }
    ;

assign_head
    : TK_IDENT assign_op
        { int i = 0; CHECK(lookupTarget(ctx, $1, &i)); NODE($$, nodeVarDecl(ctx, i)); $$->op = static_cast<uint8_t>($2); }
    ;

assign_op
    : '='               { $$ = kAssignPlain; }
    | TK_MULASG         { $$ = OP_MUL; }
    | TK_DIVASG         { $$ = OP_DIV; }
    | TK_MODASG         { $$ = OP_REM; }
    | TK_ADDASG         { $$ = kAssignAdd; }
    | TK_SUBASG         { $$ = kAssignSub; }
    | TK_LSHASG         { $$ = OP_B_LSHIFT; }
    | TK_RSHASG         { $$ = OP_B_RSSHIFT; }
    | TK_RSZASG         { $$ = OP_B_RSZSHIFT; }
    | TK_ANDASG         { $$ = OP_B_AND; }
    | TK_ORASG          { $$ = OP_B_OR; }
    | TK_XORASG         { $$ = OP_B_XOR; }
    | TK_IDIVASG        { $$ = OP_IDIV; }
    ;

conditional
    : logical_or
    | logical_or '?' assignment ':' assignment  { NODE($$, nodeCond(ctx, $1, $3, $5)); }
    ;

logical_or
    : logical_and
    | logical_or TK_OROR logical_and        { NODE($$, nodeLogical(ctx, true, $1, $3)); }
    ;

logical_and
    : bit_or
    | logical_and TK_ANDAND bit_or          { NODE($$, nodeLogical(ctx, false, $1, $3)); }
    ;

bit_or
    : bit_xor
    | bit_or '|' bit_xor                    { NODE($$, nodeBinary(ctx, OP_B_OR, $1, $3)); }
    ;

bit_xor
    : bit_and
    | bit_xor '^' bit_and                   { NODE($$, nodeBinary(ctx, OP_B_XOR, $1, $3)); }
    ;

bit_and
    : equality
    | bit_and '&' equality                  { NODE($$, nodeBinary(ctx, OP_B_AND, $1, $3)); }
    ;

equality
    : relational
    | equality TK_EQ relational             { NODE($$, nodeBinary(ctx, OP_EQ, $1, $3)); }
    | equality TK_NE relational             { NODE($$, nodeBinary(ctx, OP_NE, $1, $3)); }
    ;

relational
    : shift
    | relational '<' shift                  { NODE($$, nodeBinary(ctx, OP_LT, $1, $3)); }
    | relational '>' shift                  { NODE($$, nodeBinary(ctx, OP_GT, $1, $3)); }
    | relational TK_LE shift                { NODE($$, nodeBinary(ctx, OP_LE, $1, $3)); }
    | relational TK_GE shift                { NODE($$, nodeBinary(ctx, OP_GE, $1, $3)); }
    ;

shift
    : additive
    | shift TK_LSH additive                 { NODE($$, nodeBinary(ctx, OP_B_LSHIFT, $1, $3)); }
    | shift TK_RSH additive                 { NODE($$, nodeBinary(ctx, OP_B_RSSHIFT, $1, $3)); }
    | shift TK_RSZ additive                 { NODE($$, nodeBinary(ctx, OP_B_RSZSHIFT, $1, $3)); }
    ;

additive
    : multiplicative
    | additive '+' multiplicative           { NODE($$, nodeBinary(ctx, OP_ADD, $1, $3)); }
    | additive '-' multiplicative           { NODE($$, nodeBinary(ctx, OP_SUB, $1, $3)); }
    ;

multiplicative
    : unary
    | multiplicative '*' unary              { NODE($$, nodeBinary(ctx, OP_MUL, $1, $3)); }
    | multiplicative '/' unary              { NODE($$, nodeBinary(ctx, OP_DIV, $1, $3)); }
    | multiplicative TK_DIV unary           { NODE($$, nodeBinary(ctx, OP_IDIV, $1, $3)); }
    | multiplicative '%' unary              { NODE($$, nodeBinary(ctx, OP_REM, $1, $3)); }
    ;

unary
    : postfix
    | TK_TYPEOF unary                       { NODE($$, nodeUnary(ctx, OP_TYPEOF, $2)); }
    | TK_ISVALID unary                      { NODE($$, nodeUnary(ctx, OP_ISVALID, $2)); }
    | TK_INC TK_IDENT                       { int i = 0; CHECK(lookupTarget(ctx, $2, &i)); NODE($$, nodeIncDec(ctx, i, true, true)); }
    | TK_DECR TK_IDENT                      { int i = 0; CHECK(lookupTarget(ctx, $2, &i)); NODE($$, nodeIncDec(ctx, i, true, false)); }
    | '+' unary                             { NODE($$, nodeUnary(ctx, 0, $2)); }
    | '-' unary                             { NODE($$, nodeUnary(ctx, OP_UMINUS, $2)); }
    | '~' unary                             { NODE($$, nodeUnary(ctx, OP_B_NOT, $2)); }
    | '!' unary                             { NODE($$, nodeUnary(ctx, OP_NOT, $2)); }
    ;

postfix
    : call
    | TK_IDENT TK_INC                       { int i = 0; CHECK(lookupTarget(ctx, $1, &i)); NODE($$, nodeIncDec(ctx, i, false, true)); }
    | TK_IDENT TK_DECR                      { int i = 0; CHECK(lookupTarget(ctx, $1, &i)); NODE($$, nodeIncDec(ctx, i, false, false)); }
    ;

call
    : primary
    | TK_IDENT
        { int f = 0; CHECK(callFunction(ctx, $1, $1.line, &f)); $<ival>$ = f; }
      arguments
        { NODE($$, at(nodeLocalCall(ctx, $<ival>2, $3), $1.line)); }
    | TK_IDENT '#' TK_IDENT
        {
          ConstRef url = 0, script = 0, name = 0;
          CHECK(findUrl(ctx, $1, &url));
          /* the function name must be a pool string: true, false and invalid cannot be */
          if ($3.kind >= kWordTrue) { fail(ctx, WMLS_ERR_RESERVED); YYABORT; }
          CHECK(constName(ctx, $1.text, $1.len, $1.kind, &script));
          CHECK(constString(ctx, $3.text, $3.len, &name));
          NODE($<node>$, nodeExtCall(ctx, script, url, name, nullptr));
        }
      arguments
        { Node* h = $<node>4; NODE($$, at(nodeExtCall(ctx, h->value3, h->value, h->value2, $5), $1.line)); }
    | TK_IDENT '.' TK_IDENT
        {
          int lib = libLookup($1.text, $1.len);
          if (lib == kUnknown) { fail(ctx, WMLS_ERR_LIBRARY); YYABORT; }
          int argc = 0;
          int fn = libFunctionLookup(lib, $3.text, $3.len, &argc);
          if (fn == kUnknown) { fail(ctx, WMLS_ERR_LIBRARY); YYABORT; }
          NODE($<node>$, nodeLibCall(ctx, lib, fn, argc, nullptr));
        }
      arguments
        { Node* h = $<node>4; NODE($$, at(nodeLibCall(ctx, h->value2, h->value, h->value3, $5), $1.line)); }
    ;

primary
    : TK_IDENT
        {
          if ($1.kind == kWordTrue) { NODE($$, nodeConst(ctx, kConstTrue)); }
          else if ($1.kind == kWordFalse) { NODE($$, nodeConst(ctx, kConstFalse)); }
          else if ($1.kind == kWordInvalid) { NODE($$, nodeConst(ctx, kConstInvalid)); }
          else { int i = 0; CHECK(lookupVar(ctx, $1, &i)); NODE($$, nodeVar(ctx, i)); }
        }
    | literal
    | '(' expression ')'                    { $$ = $2; }
    ;

literal
    : TK_DEC        { ConstRef k = 0; CHECK(constNumber(ctx, TK_DEC, $1.text, $1.len, &k)); NODE($$, nodeConst(ctx, k)); }
    | TK_HEX        { ConstRef k = 0; CHECK(constNumber(ctx, TK_HEX, $1.text, $1.len, &k)); NODE($$, nodeConst(ctx, k)); }
    | TK_OCT        { ConstRef k = 0; CHECK(constNumber(ctx, TK_OCT, $1.text, $1.len, &k)); NODE($$, nodeConst(ctx, k)); }
    | TK_FLOAT      { ConstRef k = 0; CHECK(constNumber(ctx, TK_FLOAT, $1.text, $1.len, &k)); NODE($$, nodeConst(ctx, k)); }
    | TK_STR_DQ     { ConstRef k = 0; CHECK(constStringLiteral(ctx, $1.text, $1.len, &k)); NODE($$, nodeConst(ctx, k)); }
    | TK_STR_SQ     { ConstRef k = 0; CHECK(constStringLiteral(ctx, $1.text, $1.len, &k)); NODE($$, nodeConst(ctx, k)); }
    ;

arguments
    : '(' ')'                               { $$ = nullptr; }
    | '(' argument_list ')'                 { $$ = $2; }
    ;

argument_list
    : assignment                            { NODE($$, nodeList(ctx, $1)); }
    | argument_list ',' assignment          { NODE($$, listAppend(ctx, $1, $3)); }
    ;

%%

namespace tessaly {

int parseUnit(CompileContext* ctx) {
    int rc = wmls_parse(ctx);
    if (rc == 1) fail(ctx, WMLS_ERR_SYNTAX);
    if (rc == 2) fail(ctx, WMLS_ERR_NESTING);
    return rc;
}

}  // namespace tessaly
