/*
 * Builds parse trees from the tokens of one template text by recursive descent. parseTemplate
 * lexes the text, runs a Parser over the tokens and turns a thrown ParseError into a failed
 * result. Control flows from run or itemList through textOrAction and action to the pipelines,
 * commands and operands below them. Nodes are stored in the tree that cur_ points to, so a define
 * or block body swaps cur_ while it is read. Variables are resolved to slots on the way, whereas
 * the targets of template calls are left unset.
 */
#include "template/parser.h"

#include <algorithm>
#include <string>

#include "template/functions.h"
#include "template/lexer.h"

namespace tmpl {
namespace {

struct ParseError {
  int line;
  std::string message;
};

// The state of the tree being built; a define or block body starts afresh.
struct TreeState {
  std::shared_ptr<Tree> tree;
  // The names in scope, the innermost last; the index of a name is its slot. A name may occur
  // twice, and the later one hides the earlier.
  std::vector<std::string> vars{"$"};
  // Counts the range bodies open in this tree alone, so a {{break}} directly in a block body is
  // refused even when the block stands inside a range.
  int rangeDepth = 0;
  // The most slots needed at once so far, which becomes the tree's slotCount. It does not shrink
  // when a scope closes, because the frame must hold the widest moment.
  uint16_t slotHighWater = 1;
};

// Good for one run, which moves the trees out. The token list must end with Eof: peek indexes
// without a bounds check and next relies on Eof to stop.
class Parser {
 public:
  Parser(std::string_view name, const std::vector<Token>& tokens,
         std::span<const Function> functions)
      : fileName_(name), tokens_(tokens), functions_(functions) {}

  std::vector<std::shared_ptr<Tree>> run() {
    TreeState top = newTree(std::string(fileName_));
    TreeState* saved = cur_;
    cur_ = &top;
    auto* root = make<ListNode>(peek().line);
    while (peek().type != TokenType::Eof) {
      if (peek().type == TokenType::LeftDelim) {
        // A define is recognised here alone, at the top level, which takes some lookahead; any
        // other action is rewound to its delimiter. Inside an if or another body, Define reaches
        // pipeline and fails as unexpected.
        size_t mark = pos_;
        next();
        if (nextNonSpace().type == TokenType::Define) {
          parseDefinition();
          continue;
        }
        pos_ = mark;
      }
      const Node* n = textOrAction();
      if (n == &endMarker_ || n == &elseMarker_) {
        fail(n == &endMarker_ ? "unexpected {{end}}" : "unexpected {{else}}", n->line);
      }
      if (n != nullptr) root->nodes.push_back(n);
    }
    finishTree(top, root);
    cur_ = saved;
    return std::move(trees_);
  }

 private:
  // Markers returned by textOrAction for {{end}} and {{else}}.
  struct Marker : Node {
    // Markers are recognised by address, so the node type passed here carries no meaning. They
    // belong to no tree and must not be put in a node list.
    Marker() : Node(NodeType::Break, 0) {}
  };

  [[noreturn]] void fail(std::string message, int line = -1) {
    throw ParseError{line < 0 ? tokens_[pos_ > 0 ? pos_ - 1 : 0].line : line, std::move(message)};
  }

  // The tree owns the node, and nodes point to one another with plain pointers. So cur_ must be
  // the tree the node will belong to at the time of the call.
  template <class T, class... Args>
  T* make(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = node.get();
    cur_->tree->nodes.push_back(std::move(node));
    return raw;
  }

  TreeState newTree(std::string name) {
    TreeState state;
    state.tree = std::make_shared<Tree>();
    state.tree->name = std::move(name);
    state.tree->parseName = std::string(fileName_);
    return state;
  }

  // Adds a finished tree to the file's trees under the rules for one text.
  void finishTree(TreeState& state, const ListNode* root) {
    state.tree->root = root;
    state.tree->slotCount = state.slotHighWater;
    for (auto& existing : trees_) {
      if (existing->name != state.tree->name) continue;
      // Of two trees with one name a blank one gives way: a blank earlier tree is replaced in
      // place, a blank later one is dropped, and two with content are an error.
      if (isEmptyTree(*existing)) {
        existing = state.tree;
      } else if (!isEmptyTree(*state.tree)) {
        fail("multiple definition of template \"" + state.tree->name + "\"");
      }
      return;
    }
    trees_.push_back(state.tree);
  }

  // Tokens
  const Token& peek() const { return tokens_[pos_]; }
  const Token& next() {
    const Token& t = tokens_[pos_];
    if (t.type != TokenType::Eof) ++pos_;
    return t;
  }
  const Token& nextNonSpace() {
    while (peek().type == TokenType::Space) ++pos_;
    return next();
  }
  const Token& peekNonSpace() {
    while (peek().type == TokenType::Space) ++pos_;
    return peek();
  }
  void backup() { --pos_; }
  const Token& expect(TokenType type, std::string_view context) {
    const Token& t = nextNonSpace();
    if (t.type != type) unexpected(t, context);
    return t;
  }
  [[noreturn]] void unexpected(const Token& t, std::string_view context) {
    if (t.type == TokenType::Eof) fail("unexpected EOF in " + std::string(context), t.line);
    fail("unexpected " + describeToken(t) + " in " + std::string(context), t.line);
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& p) : parser(p) {
      // Bounds the recursion so that deep nesting ends in an error rather than a stack overflow.
      // When this throws, the destructor does not run and depth_ stays raised, which no longer
      // matters as the parse is over.
      if (++parser.depth_ > kMaxParseDepth) {
        parser.fail("exceeded maximum nesting depth (" + std::to_string(kMaxParseDepth) + ")");
      }
    }
    ~DepthGuard() { --parser.depth_; }
    Parser& parser;
  };

  // Variables
  uint16_t declareVar(const std::string& name) {
    if (cur_->vars.size() >= 0xFFFF) fail("too many variables");
    uint16_t slot = static_cast<uint16_t>(cur_->vars.size());
    cur_->vars.push_back(name);
    if (cur_->vars.size() > cur_->slotHighWater) {
      cur_->slotHighWater = static_cast<uint16_t>(cur_->vars.size());
    }
    return slot;
  }
  uint16_t findVar(std::string_view name) {
    // Searches from the innermost name outwards: with $, $x, $x in vars, $x resolves to slot 2.
    for (size_t i = cur_->vars.size(); i-- > 0;) {
      if (cur_->vars[i] == name) return static_cast<uint16_t>(i);
    }
    // A variable its own declaration reads: it parses, but has no value yet
    // when the pipeline runs.
    if (pending_ != nullptr) {
      for (size_t i = 0; i < pending_->size(); ++i) {
        if ((*pending_)[i] == name) {
          // Uses the slot declareVar will hand out when the pipeline ends, provided nothing is
          // declared in between, and widens the frame to hold it. With just $ in scope, the second
          // $x in {{$x := $x}} gets slot 1.
          size_t slot = cur_->vars.size() + i;
          if (slot >= 0xFFFF) fail("too many variables");
          if (slot >= cur_->slotHighWater) cur_->slotHighWater = static_cast<uint16_t>(slot + 1);
          return static_cast<uint16_t>(slot);
        }
      }
    }
    fail("undefined variable \"" + std::string(name) + "\"");
  }

  // {{define "name"}} ... {{end}}, the opening already read.
  void parseDefinition() {
    const Token& nameToken = nextNonSpace();
    if (nameToken.type != TokenType::String && nameToken.type != TokenType::RawString) {
      unexpected(nameToken, "define clause");
    }
    std::string name = unquote(nameToken);
    expect(TokenType::RightDelim, "define clause");
    parseSubtree(std::move(name), "define clause");
  }

  // A define or block body up to its {{end}}, as a tree of its own.
  void parseSubtree(std::string name, std::string_view context) {
    TreeState state = newTree(std::move(name));
    TreeState* saved = cur_;
    cur_ = &state;
    const Node* end = nullptr;
    const ListNode* root = itemList(&end);
    if (end != &endMarker_) fail("unexpected {{else}} in " + std::string(context), end->line);
    finishTree(state, root);
    cur_ = saved;
  }

  std::string unquote(const Token& t) {
    std::string out, error;
    if (!unquoteString(t.text, out, error)) fail(error, t.line);
    return out;
  }

  // Nodes up to {{end}} or {{else}}, which is returned in *end.
  const ListNode* itemList(const Node** end) {
    auto* list = make<ListNode>(peekNonSpace().line);
    while (peekNonSpace().type != TokenType::Eof) {
      const Node* n = textOrAction();
      if (n == &endMarker_ || n == &elseMarker_) {
        *end = n;
        return list;
      }
      if (n != nullptr) list->nodes.push_back(n);
    }
    fail("unexpected EOF", peek().line);
  }

  const Node* textOrAction() {
    const Token& t = nextNonSpace();
    switch (t.type) {
      case TokenType::Text:
        return make<TextNode>(t.line, t.text);
      case TokenType::LeftDelim:
        return action();
      default:
        unexpected(t, "input");
    }
  }

  const Node* action() {
    const Token& t = nextNonSpace();
    switch (t.type) {
      case TokenType::Block:
        return blockControl();
      case TokenType::Break:
      case TokenType::Continue: {
        if (cur_->rangeDepth == 0)
          fail("{{" + std::string(t.text) + "}} outside {{range}}", t.line);
        expect(TokenType::RightDelim, t.text);
        return make<Node>(t.type == TokenType::Break ? NodeType::Break : NodeType::Continue,
                          t.line);
      }
      case TokenType::Else: {
        TokenType p = peekNonSpace().type;
        // "else if" and "else with" open a nested control; leave it for the caller.
        if (p != TokenType::If && p != TokenType::With) expect(TokenType::RightDelim, "else");
        elseMarker_.line = t.line;
        return &elseMarker_;
      }
      case TokenType::End:
        expect(TokenType::RightDelim, "end");
        endMarker_.line = t.line;
        return &endMarker_;
      case TokenType::If:
        return control(NodeType::If, "if", t.line);
      case TokenType::Range:
        return control(NodeType::Range, "range", t.line);
      case TokenType::With:
        return control(NodeType::With, "with", t.line);
      case TokenType::Template:
        return templateControl(t.line);
      default:
        break;
    }
    backup();
    int line = peek().line;
    int declsBefore = declCount_;
    auto* node = make<ActionNode>(line, pipeline("command", TokenType::RightDelim));
    // Comparing the counter instead of looking at this pipeline's own declarations also catches
    // those in parentheses, as in {{print ($x := 1)}}.
    node->storesNothing = declCount_ == declsBefore;
    node->direct = directRead(node->pipe);
    return node;
  }

  // The field or variable a pipeline only reads, when that is all it does.
  static DirectRead directRead(const PipeNode* pipe) {
    DirectRead direct;
    if (!pipe->declSlots.empty() || pipe->cmds.size() != 1 || pipe->cmds[0]->args.size() != 1) {
      return direct;
    }
    const Node* operand = pipe->cmds[0]->args[0];
    const FieldChain* chain = nullptr;
    if (operand->type == NodeType::Field) {
      direct.base = DirectRead::Base::Dot;
      chain = &static_cast<const FieldNode*>(operand)->chain;
    } else if (operand->type == NodeType::Variable) {
      const auto* variable = static_cast<const VariableNode*>(operand);
      direct.base = DirectRead::Base::Variable;
      direct.slot = variable->slot;
      chain = &variable->chain;
    } else {
      return direct;
    }
    // base is already set at this point, so a fresh value is returned to say None; .A.B.C.D has
    // four ids and takes this way.
    if (chain->ids.size() > DirectRead::kMaxIds) return DirectRead();
    direct.idCount = static_cast<uint8_t>(chain->ids.size());
    std::copy(chain->ids.begin(), chain->ids.end(), direct.ids);
    return direct;
  }

  const Node* control(NodeType type, std::string_view context, int line) {
    DepthGuard guard(*this);
    auto* node = make<BranchNode>(type, line);
    size_t varMark = cur_->vars.size();
    node->slotBegin = static_cast<uint16_t>(varMark);
    node->pipe = pipeline(context, TokenType::RightDelim);
    // Raised for the body alone: neither the pipeline nor the {{else}} part of a range counts as
    // inside it, so a {{break}} there needs an outer range.
    if (type == NodeType::Range) ++cur_->rangeDepth;
    const Node* end = nullptr;
    node->list = itemList(&end);
    if (type == NodeType::Range) --cur_->rangeDepth;
    if (end == &elseMarker_) {
      // Only the same kind can be chained. For {{else with}} after an if, or {{else if}} after a
      // range, the keyword is still unread and itemList rejects it.
      TokenType p = peekNonSpace().type;
      if ((type == NodeType::If && p == TokenType::If) ||
          (type == NodeType::With && p == TokenType::With)) {
        // "else if" / "else with": a nested control that shares our {{end}}.
        const Token& keyword = next();
        auto* elseList = make<ListNode>(keyword.line);
        // The nested call consumes the shared {{end}}, so none is read here. Its depth guard sits
        // inside ours, hence a long else-if chain counts towards the nesting limit.
        elseList->nodes.push_back(control(type, context, keyword.line));
        node->elseList = elseList;
      } else {
        node->elseList = itemList(&end);
        if (end != &endMarker_) fail("expected end; found {{else}}", end->line);
      }
    }
    // The high-water mark covers slots used in nested scopes that are already closed. For {{if $x
    // := .A}}{{$y := 1}}{{end}} with just $ before it, $x is 1, $y is 2 and the range is [1, 3).
    // An earlier, wider structure can make the end larger than needed.
    node->slotEnd = cur_->slotHighWater;
    // The scope closes after the else part, so both bodies see the pipeline's variables; the freed
    // slots are reused by later declarations.
    cur_->vars.resize(varMark);
    return node;
  }

  const Node* templateControl(int line) {
    const Token& nameToken = nextNonSpace();
    if (nameToken.type != TokenType::String && nameToken.type != TokenType::RawString) {
      unexpected(nameToken, "template clause");
    }
    std::string name = unquote(nameToken);
    const PipeNode* pipe = nullptr;
    if (nextNonSpace().type != TokenType::RightDelim) {
      backup();
      pipe = pipeline("template clause", TokenType::RightDelim);
    }
    auto* node = make<TemplateNode>(line, std::move(name), pipe);
    cur_->tree->calls.push_back(node);
    return node;
  }

  // {{block "name" pipeline}} body {{end}}: defines name and calls it here.
  const Node* blockControl() {
    DepthGuard guard(*this);
    const Token& nameToken = nextNonSpace();
    if (nameToken.type != TokenType::String && nameToken.type != TokenType::RawString) {
      unexpected(nameToken, "block clause");
    }
    std::string name = unquote(nameToken);
    const PipeNode* pipe = pipeline("block clause", TokenType::RightDelim);
    parseSubtree(name, "block clause");
    // parseSubtree has put cur_ back, so the call lands in the enclosing tree and not in the body.
    auto* node = make<TemplateNode>(nameToken.line, std::move(name), pipe);
    cur_->tree->calls.push_back(node);
    return node;
  }

  const PipeNode* pipeline(std::string_view context, TokenType end) {
    auto* pipe = make<PipeNode>(peekNonSpace().line);
    // Declarations: "$x :=", "$x =", and in range "$i, $e :=".
    while (peekNonSpace().type == TokenType::Variable) {
      // A variable at the front may be a declaration or a plain operand; the token after it
      // decides. The position is saved because peekNonSpace also skips spaces, which a single
      // backup would not undo.
      size_t mark = pos_;
      const Token& v = next();
      const Token& after = peekNonSpace();
      if (after.type == TokenType::Declare || after.type == TokenType::Assign) {
        pipe->isAssign = after.type == TokenType::Assign;
        next();
        pipe->declNames.emplace_back(v.text);
        break;
      }
      if (after.type == TokenType::Char && after.text == ",") {
        next();
        pipe->declNames.emplace_back(v.text);
        // In {{range $i, $e := .A}} the comma after $i finds one name and goes on to $e, where :=
        // ends the loop. A second comma finds two names and fails.
        if (context == "range" && pipe->declNames.size() < 2) {
          TokenType p = peekNonSpace().type;
          if (p == TokenType::Variable || p == TokenType::RightDelim ||
              p == TokenType::RightParen) {
            continue;
          }
          fail("range can only initialize variables");
        }
        fail("too many declarations in " + std::string(context));
      }
      pos_ = mark;
      break;
    }
    if (!pipe->declNames.empty()) ++declCount_;
    const std::vector<std::string>* savedPending = pending_;
    if (pipe->isAssign) {
      for (const std::string& name : pipe->declNames) pipe->declSlots.push_back(findVar(name));
    } else if (!pipe->declNames.empty()) {
      // The new variables come into scope after the pipeline: "$x := add $x 1"
      // reads an outer $x.
      pending_ = &pipe->declNames;
    }
    while (true) {
      const Token& t = nextNonSpace();
      if (t.type == end) break;
      switch (t.type) {
        case TokenType::Bool:
        case TokenType::CharConstant:
        case TokenType::Dot:
        case TokenType::Field:
        case TokenType::Identifier:
        case TokenType::Number:
        case TokenType::Nil:
        case TokenType::RawString:
        case TokenType::String:
        case TokenType::Variable:
        case TokenType::LeftParen:
          backup();
          pipe->cmds.push_back(command());
          break;
        default:
          unexpected(t, context);
      }
    }
    // Put back before declaring: an enclosing pipeline may have pending names of its own while a
    // parenthesized one is read.
    pending_ = savedPending;
    if (pipe->cmds.empty()) fail("missing value for " + std::string(context));
    if (!pipe->isAssign) {
      for (const std::string& name : pipe->declNames) pipe->declSlots.push_back(declareVar(name));
    }
    for (size_t i = 1; i < pipe->cmds.size(); ++i) {
      // Later stages receive the result of the one before, which a constant or the dot cannot
      // take: {{.A | 3}} fails at stage 2. command guarantees that args[0] exists.
      switch (pipe->cmds[i]->args[0]->type) {
        case NodeType::Bool:
        case NodeType::Dot:
        case NodeType::Nil:
        case NodeType::Number:
        case NodeType::String:
          fail("non executable command in pipeline stage " + std::to_string(i + 1));
        default:
          break;
      }
    }
    return pipe;
  }

  const CommandNode* command() {
    auto* cmd = make<CommandNode>(peekNonSpace().line);
    while (true) {
      peekNonSpace();
      if (const Node* operand = this->operand()) cmd->args.push_back(operand);
      const Token& t = next();
      // Arguments must be parted by a space: after an operand, a token other than a space, a pipe
      // or a closer is an error, as in f(.A).
      if (t.type == TokenType::Space) continue;
      if (t.type == TokenType::RightDelim || t.type == TokenType::RightParen) {
        // The closer is left for pipeline, which knows which one it expects; a pipe is consumed
        // and ends just this command.
        backup();
      } else if (t.type != TokenType::Pipe) {
        unexpected(t, "operand");
      }
      break;
    }
    if (cmd->args.empty()) fail("empty command");
    return cmd;
  }

  void addFields(FieldChain& chain, std::string_view dotted) {
    // dotted is ".A" or ".A.B"; each part becomes one selection.
    size_t start = 1;
    // For .A.B the first turn takes A at 1 and moves start to 3, the second takes B and moves it
    // to 5, past the size of 4. ids and names stay parallel.
    while (start <= dotted.size()) {
      size_t dot = dotted.find('.', start);
      if (dot == std::string_view::npos) dot = dotted.size();
      std::string_view part = dotted.substr(start, dot - start);
      chain.ids.push_back(fieldIdOf(part));
      chain.names.emplace_back(part);
      start = dot + 1;
    }
  }

  const Node* operand() {
    const Node* node = term();
    if (node == nullptr) return nullptr;
    // peek does not skip spaces, so (.X).A selects a field of the result while f .A passes a
    // separate argument.
    if (peek().type != TokenType::Field) return node;
    switch (node->type) {
      case NodeType::Bool:
      case NodeType::String:
      case NodeType::Number:
      case NodeType::Nil:
      case NodeType::Dot:
        fail("unexpected . after term " + describeToken(tokens_[pos_ - 1]));
      default:
        break;
    }
    FieldChain* chain = nullptr;
    Node* result = const_cast<Node*>(node);
    if (node->type == NodeType::Field) {
      chain = &static_cast<FieldNode*>(result)->chain;
    } else if (node->type == NodeType::Variable) {
      chain = &static_cast<VariableNode*>(result)->chain;
    } else {
      // A function or a parenthesized pipeline has no chain of its own and is wrapped in a node
      // that has one.
      auto* c = make<ChainNode>(node->line, node);
      chain = &c->chain;
      result = c;
    }
    while (peek().type == TokenType::Field) addFields(*chain, next().text);
    return result;
  }

  const Node* term() {
    const Token& t = nextNonSpace();
    switch (t.type) {
      case TokenType::Identifier: {
        const Function* f = findFunction(t.text, functions_);
        if (f == nullptr) fail("function \"" + std::string(t.text) + "\" not defined", t.line);
        return make<IdentifierNode>(t.line, f);
      }
      case TokenType::Dot:
        return make<Node>(NodeType::Dot, t.line);
      case TokenType::Nil:
        return make<Node>(NodeType::Nil, t.line);
      case TokenType::Variable: {
        std::string_view name = t.text;
        return make<VariableNode>(t.line, std::string(name), findVar(name));
      }
      case TokenType::Field: {
        auto* field = make<FieldNode>(t.line);
        addFields(field->chain, t.text);
        return field;
      }
      case TokenType::Bool:
        return make<BoolNode>(t.line, t.text == "true");
      case TokenType::CharConstant:
      case TokenType::Number: {
        NumberLiteral number;
        std::string error;
        if (!parseNumber(t.text, number, error)) fail(error, t.line);
        return make<NumberNode>(t.line, t.text, number);
      }
      case TokenType::LeftParen: {
        DepthGuard guard(*this);
        // Variables declared inside the parentheses are not popped here; they stay in scope until
        // the enclosing structure or tree ends.
        return pipeline("parenthesized pipeline", TokenType::RightParen);
      }
      case TokenType::String:
      case TokenType::RawString:
        return make<StringNode>(t.line, unquote(t));
      default:
        backup();
        return nullptr;
    }
  }

  std::string_view fileName_;
  const std::vector<Token>& tokens_;
  std::span<const Function> functions_;  // registered by the caller
  size_t pos_ = 0;
  int depth_ = 0;
  int declCount_ = 0;  // pipelines with declarations or assignments so far
  TreeState* cur_ = nullptr;
  const std::vector<std::string>* pending_ = nullptr;  // declarations of the pipeline being read
  std::vector<std::shared_ptr<Tree>> trees_;
  Marker endMarker_;
  Marker elseMarker_;
};

}  // namespace

Result<std::vector<std::shared_ptr<Tree>>> parseTemplate(std::string_view name,
                                                         std::string_view text,
                                                         std::span<const Function> functions) {
  std::vector<Token> tokens;
  LexError lexError;
  auto where = [&](int line) { return std::string(name) + ":" + std::to_string(line) + ": "; };
  // tokens holds views into text, and the Parser refers to tokens, so both must live until run
  // returns. The nodes copy the text they keep into strings.
  if (!lexTemplate(text, tokens, lexError)) return fail(where(lexError.line) + lexError.message);
  try {
    return Parser(name, tokens, functions).run();
  } catch (const ParseError& e) {
    return fail(where(e.line) + e.message);
  }
}

bool isEmptyTree(const Tree& tree) {
  // Definitions leave no node in the enclosing root, so a file of nothing but defines and white
  // space counts as empty.
  if (tree.root == nullptr) return true;
  for (const Node* n : tree.root->nodes) {
    if (n->type != NodeType::Text) return false;
    for (char c : static_cast<const TextNode*>(n)->text) {
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
  }
  return true;
}

}  // namespace tmpl
