// The parse tree of a template. A tree is built once by the parser and only
// read afterwards, by any number of renders at once. Field names are
// already resolved to field ids and variables to slots of the template's
// variable frame, so running a tree looks nothing up by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "template/literals.h"
#include "template/record_model.h"

namespace tmpl {

struct Function;
struct Tree;

enum class NodeType : uint8_t {
  // Statements
  List,
  Text,
  Action,
  If,
  Range,
  With,
  Template,
  Break,
  Continue,
  // Operands
  Pipe,
  Command,
  Field,
  Chain,
  Variable,
  Dot,
  Nil,
  Bool,
  Number,
  String,
  Identifier,
};

struct Node {
  Node(NodeType t, int l) : type(t), line(l) {}
  virtual ~Node() = default;
  NodeType type;
  int line;
};

struct ListNode : Node {
  explicit ListNode(int l) : Node(NodeType::List, l) {}
  std::vector<const Node*> nodes;
};

struct TextNode : Node {
  TextNode(int l, std::string_view t) : Node(NodeType::Text, l), text(t) {}
  std::string text;
};

struct CommandNode : Node {
  explicit CommandNode(int l) : Node(NodeType::Command, l) {}
  std::vector<const Node*> args;
};

// A pipeline, possibly declaring or assigning variables.
struct PipeNode : Node {
  explicit PipeNode(int l) : Node(NodeType::Pipe, l) {}
  bool isAssign = false;
  std::vector<uint16_t> declSlots;  // the slots of $x (or $i, $e) in order
  std::vector<std::string> declNames;
  std::vector<const CommandNode*> cmds;
};

// What an action that only prints a field or a variable reads: "{{.A}}",
// "{{.A.B}}", "{{$x}}", "{{$x.A}}". Most actions of a page are such, and
// the executor runs them from this, without walking the pipeline.
struct DirectRead {
  static constexpr size_t kMaxIds = 3;
  enum class Base : uint8_t { None, Dot, Variable };
  Base base = Base::None;
  uint8_t idCount = 0;
  uint16_t slot = 0;  // of the variable
  FieldId ids[kMaxIds] = {};
};

struct ActionNode : Node {
  ActionNode(int l, const PipeNode* p) : Node(NodeType::Action, l), pipe(p) {}
  const PipeNode* pipe;
  // No variable is declared or assigned anywhere in the action, so what it
  // computes is dead once it has printed.
  bool storesNothing = false;
  DirectRead direct;  // base None: the action is run through its pipeline
};

// if, range and with. Variables declared inside live in the slots
// [slotBegin, slotEnd) and are forgotten when the structure ends.
struct BranchNode : Node {
  BranchNode(NodeType t, int l) : Node(t, l) {}
  const PipeNode* pipe = nullptr;
  const ListNode* list = nullptr;
  const ListNode* elseList = nullptr;
  uint16_t slotBegin = 0;
  uint16_t slotEnd = 0;
};

struct TemplateNode : Node {
  TemplateNode(int l, std::string n, const PipeNode* p)
      : Node(NodeType::Template, l), name(std::move(n)), pipe(p) {}
  std::string name;
  const PipeNode* pipe;  // null: the called template's dot is missing
  // Resolved when loading ends; null when no template has that name.
  const Tree* target = nullptr;
};

// A chain of field names after some base: .A.B, $x.A, (pipeline).A.
struct FieldChain {
  std::vector<FieldId> ids;
  std::vector<std::string> names;
};

struct FieldNode : Node {
  explicit FieldNode(int l) : Node(NodeType::Field, l) {}
  FieldChain chain;
};

struct ChainNode : Node {
  ChainNode(int l, const Node* b) : Node(NodeType::Chain, l), base(b) {}
  const Node* base;
  FieldChain chain;
};

struct VariableNode : Node {
  VariableNode(int l, std::string n, uint16_t s)
      : Node(NodeType::Variable, l), name(std::move(n)), slot(s) {}
  std::string name;
  uint16_t slot;
  FieldChain chain;
};

struct BoolNode : Node {
  BoolNode(int l, bool v) : Node(NodeType::Bool, l), value(v) {}
  bool value;
};

struct NumberNode : Node {
  NumberNode(int l, std::string_view t, const NumberLiteral& n)
      : Node(NodeType::Number, l), text(t), number(n) {}
  std::string text;
  NumberLiteral number;
};

struct StringNode : Node {
  StringNode(int l, std::string v) : Node(NodeType::String, l), value(std::move(v)) {}
  std::string value;
};

struct IdentifierNode : Node {
  IdentifierNode(int l, const Function* f) : Node(NodeType::Identifier, l), function(f) {}
  const Function* function;
};

// One named template: a file's top level, or a define or block body.
struct Tree {
  std::string name;
  std::string parseName;  // the file it was read from, for error messages
  const ListNode* root = nullptr;
  uint16_t slotCount = 1;                    // slot 0 is $
  std::vector<std::unique_ptr<Node>> nodes;  // owns every node of the tree
  std::vector<TemplateNode*> calls;          // resolved when loading ends
};

// True when a tree holds nothing but white space (and comments, which the
// lexer already dropped).
bool isEmptyTree(const Tree& tree);

}  // namespace tmpl
