/*
 * Runs a parsed template by walking its nodes and writing the page to a buffered writer. walk
 * handles statements and re-enters itself through control structures and template calls, while
 * evalPipeline and the methods it uses produce values. The variables of all active templates share
 * one vector, and the arguments of nested function calls share one stack. Steps, depth, output and
 * function text are limited, and an error is thrown as ExecError, which executeTemplate turns into
 * a Status. The working memory is taken from the room at the start and given back by the
 * destructor.
 */
#include "template/executor.h"

#include <charconv>
#include <vector>

#include "template/functions.h"
#include "template/nodes.h"
#include "template/record_model.h"
#include "template/value_format.h"

namespace tmpl {
namespace {

// Carries the finished message from Executor::fail up to executeTemplate, past all the nested
// walks.
struct ExecError {
  std::string message;
};

// Tells the surrounding statement how a node list ended. Break and Continue pass up through if and
// with until walkRange takes them.
enum class Flow { Normal, Break, Continue };

// The most a run may give back to the room: values for each stack, and bytes for the scratch text.
constexpr size_t kKeptValues = 1024;
constexpr size_t kKeptScratch = 64 * 1024;

class Executor {
 public:
  Executor(const Tree& tree, bufferedWriter& out, ExecutorRoom& room)
      : tree_(&tree),
        out_(out),
        room_(room),
        vars_(std::move(room.vars)),
        argStack_(std::move(room.args)),
        scratch_(std::move(room.scratch)),
        store_(std::move(room.store)),
        ctx_(store_) {
    // A run inside a run over the same room (none today) finds the room
    // taken and starts empty, which is only slower.
    room.vars.clear();
    room.args.clear();
    room.scratch.clear();
    // Only the capacity of the borrowed vectors is wanted, not what they may still hold.
    vars_.clear();
    argStack_.clear();
  }
  // Also runs while an error unwinds, so a failed render gives its memory back too.
  ~Executor() {
    // What an unusual template grew far beyond an ordinary page's needs
    // is freed rather than kept.
    if (vars_.capacity() > kKeptValues || argStack_.capacity() > kKeptValues ||
        store_.capacity() > kKeptValues || scratch_.capacity() > kKeptScratch) {
      // The members then free their memory as they are destroyed, and the next run over this room
      // grows its own.
      return;
    }
    // The run's text ends here; the next page inherits the room of the store and none of its
    // contents.
    store_.releaseTo(0);
    room_.vars = std::move(vars_);
    room_.args = std::move(argStack_);
    room_.store = std::move(store_);
    room_.scratch = std::move(scratch_);
  }
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  void run(const Value& dot) {
    vars_.reserve(32);
    argStack_.reserve(16);
    // Every slot starts as unset, which is how a read of a variable not yet declared is noticed.
    vars_.assign(tree_->slotCount, Value::unset());
    // Slot 0 of a frame is the template's $, so slotCount must be at least 1.
    vars_[0] = dot;
    walk(dot, tree_->root);
  }

 private:
  [[noreturn]] void fail(std::string_view message) {
    std::string full = tree_->parseName;
    full += ':';
    full += std::to_string(line_);
    full += ": ";
    if (tree_->name != tree_->parseName) {
      full += "in template \"";
      full += tree_->name;
      full += "\": ";
    }
    full += message;
    throw ExecError{std::move(full)};
  }

  void write(std::string_view s) {
    // Counted before writing, so the piece that crosses the limit is not written.
    written_ += s.size();
    if (written_ > kMaxOutputBytes) {
      fail("output exceeds " + std::to_string(kMaxOutputBytes >> 20) + " MiB");
    }
    (void)out_.Write(s);
  }

  // Counts nodes and range rounds, which bounds the work of a template that prints nothing.
  void step() {
    if (++steps_ > kMaxExecSteps) {
      fail("execution exceeded " + std::to_string(kMaxExecSteps) + " steps");
    }
  }

  // Holds the depth up for one scope and lowers it on leaving, also by exception. Control
  // structures and template calls share the counter, so a template that calls itself without end
  // stops with an error instead of using up the native stack.
  struct DepthGuard {
    DepthGuard(Executor& e, const char* what) : exec(e) {
      if (++exec.depth_ > kMaxExecDepth) {
        exec.fail(std::string("exceeded maximum ") + what + " depth (" +
                  std::to_string(kMaxExecDepth) + ")");
      }
    }
    ~DepthGuard() { --exec.depth_; }
    Executor& exec;
  };

  // The reference is good only until vars_ grows, which a template call can cause.
  Value& slot(uint16_t s) { return vars_[frameBase_ + s]; }

  // Variables declared inside a control structure end with it.
  void forgetSlots(const BranchNode* node) {
    for (uint16_t s = node->slotBegin; s < node->slotEnd; ++s) slot(s) = Value::unset();
  }

  // ---- Statements ----

  // Text and actions, the bulk of every page, are handled in the loop;
  // control structures go through walkNode.
  Flow walk(const Value& dot, const ListNode* list) {
    for (const Node* node : list->nodes) {
      step();
      if (node->type == NodeType::Text) {
        write(static_cast<const TextNode*>(node)->text);
      } else if (node->type == NodeType::Action) {
        walkAction(dot, static_cast<const ActionNode*>(node));
      } else {
        Flow f = walkNode(dot, node);
        // The rest of the list is skipped, and the caller decides what the break or continue
        // means.
        if (f != Flow::Normal) return f;
      }
    }
    return Flow::Normal;
  }

  void walkAction(const Value& dot, const ActionNode* node) {
    line_ = node->line;
    // A plain variable or field is printed without running the pipeline. If that fails nothing has
    // been written, so the pipeline can start afresh.
    if (node->direct.base != DirectRead::Base::None && printDirect(dot, node->direct)) return;
    size_t mark = store_.mark();
    Value v = evalPipeline(dot, node->pipe);
    // An action that declares or assigns variables prints nothing.
    if (node->pipe->declSlots.empty()) print(v);
    // This has to follow print, because v may view text in the store. The bytes are subtracted
    // before the release, while the store can still count them.
    if (node->storesNothing) {
      // Nothing can refer to the text made for this action any more.
      produced_ -= store_.bytesSince(mark);
      store_.releaseTo(mark);
    }
  }

  // Prints what a direct read yields. False, having printed nothing, when
  // the read fails: the pipeline then runs and reports the error.
  bool printDirect(const Value& dot, const DirectRead& direct) {
    Value v = dot;
    if (direct.base == DirectRead::Base::Variable) {
      v = slot(direct.slot);
      // Leaves it to evalVariable to report the undefined variable by name.
      if (v.kind == Kind::Unset) return false;
    }
    for (size_t i = 0; i < direct.idCount; ++i) {
      Value next;
      if (selectField(v, direct.ids[i], next) != FieldStatus::Found) return false;
      v = next;
    }
    print(v);
    return true;
  }

  [[gnu::noinline]] Flow walkNode(const Value& dot, const Node* node) {
    switch (node->type) {
      case NodeType::If:
      case NodeType::With:
        return walkIfOrWith(dot, static_cast<const BranchNode*>(node));
      case NodeType::Range:
        return walkRange(dot, static_cast<const BranchNode*>(node));
      case NodeType::Template:
        // The result is Normal whatever happened inside, so a break cannot leave the template it
        // stands in.
        walkTemplate(dot, static_cast<const TemplateNode*>(node));
        return Flow::Normal;
      case NodeType::Break:
        return Flow::Break;
      case NodeType::Continue:
        return Flow::Continue;
      default:
        line_ = node->line;
        fail("unknown node");
    }
  }

  Flow walkIfOrWith(const Value& dot, const BranchNode* node) {
    DepthGuard guard(*this, "nesting");
    line_ = node->line;
    Value v = evalPipeline(dot, node->pipe);
    Flow f = Flow::Normal;
    if (isTrue(v)) {
      // with makes its value the new dot, and if keeps the old one. The else branch sees the outer
      // dot in both cases.
      f = walk(node->type == NodeType::With ? v : dot, node->list);
    } else if (node->elseList != nullptr) {
      f = walk(dot, node->elseList);
    }
    forgetSlots(node);
    return f;
  }

  Flow walkRange(const Value& dot, const BranchNode* node) {
    DepthGuard guard(*this, "nesting");
    line_ = node->line;
    Value v = evalPipeline(dot, node->pipe);
    // Missing and nil count as an empty list and lead to the else branch. Other values that are
    // not lists are errors: a range over the number 5 ends in "range can't iterate over 5".
    if (!v.isList() && v.kind != Kind::Missing && v.kind != Kind::Nil) {
      std::string shown;
      appendValue(shown, v);
      fail("range can't iterate over " + shown);
    }
    const std::vector<uint16_t>& decl = node->pipe->declSlots;
    if (v.isList() && v.size > 0) {
      for (size_t i = 0; i < v.size; ++i) {
        // Each round costs a step of its own, so even an empty body cannot loop for free.
        step();
        Value elem = listElement(v, i);
        if (decl.size() == 1) slot(decl[0]) = elem;
        // With two variables the first gets the position and the second the element: over a, b
        // they hold 0 and a, then 1 and b.
        if (decl.size() == 2) {
          slot(decl[0]) = Value::of(static_cast<int64_t>(i));
          slot(decl[1]) = elem;
        }
        // Continue needs no handling, as walk has already left the rest of this round's body.
        if (walk(elem, node->list) == Flow::Break) break;
      }
    } else if (node->elseList != nullptr) {
      walk(dot, node->elseList);
    }
    forgetSlots(node);
    return Flow::Normal;
  }

  void walkTemplate(const Value& dot, const TemplateNode* node) {
    line_ = node->line;
    const Tree* target = node->target;
    if (target == nullptr) fail("template \"" + node->name + "\" not defined");
    DepthGuard guard(*this, "template");
    // Evaluated before the frame changes, since its variables belong to the caller. Without a
    // pipeline the called template gets a missing value as its dot.
    Value newDot = node->pipe != nullptr ? evalPipeline(dot, node->pipe) : Value::missing();
    // The called template sees no variables of ours, only its own $.
    const Tree* savedTree = tree_;
    size_t savedBase = frameBase_;
    int savedLine = line_;
    // The new frame starts at the end of the vector. If the caller uses slots 0 to 2 and the
    // target needs two, the target gets 3 and 4, and the later resize cuts back to 3.
    frameBase_ = vars_.size();
    vars_.resize(frameBase_ + target->slotCount, Value::unset());
    vars_[frameBase_] = newDot;
    tree_ = target;
    walk(newDot, target->root);
    vars_.resize(frameBase_);
    frameBase_ = savedBase;
    tree_ = savedTree;
    // Later errors in the caller must name its own line, not the last one of the called template.
    line_ = savedLine;
  }

  void print(const Value& v) {
    switch (v.kind) {
      case Kind::String:
        write(v.string());
        return;
      case Kind::Int: {
        // The longest 64-bit integer has 19 digits and a sign, so 24 bytes suffice and to_chars
        // cannot fail.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.integer);
        (void)ec;
        write(std::string_view(buf, static_cast<size_t>(end - buf)));
        return;
      }
      case Kind::Bool:
        write(v.boolean ? "true" : "false");
        return;
      default:
        // appendValue adds to what is there, so the text of the last value must go first.
        scratch_.clear();
        appendValue(scratch_, v);
        write(scratch_);
    }
  }

  // ---- Pipelines and commands ----

  Value evalPipeline(const Value& dot, const PipeNode* pipe) {
    Value value;
    bool hasFinal = false;
    for (const CommandNode* cmd : pipe->cmds) {
      // The value of one command becomes the last argument of the next. The call has finished
      // reading the old value before the new one is assigned over it.
      value = evalCommand(dot, cmd, hasFinal ? &value : nullptr);
      hasFinal = true;
    }
    for (size_t i = 0; i < pipe->declSlots.size(); ++i) {
      Value& target = slot(pipe->declSlots[i]);
      // An assignment needs a variable that is already declared, while a declaration fills its
      // slot whatever it holds.
      if (pipe->isAssign && target.kind == Kind::Unset) {
        fail("undefined variable: " + pipe->declNames[i]);
      }
      target = value;
    }
    return value;
  }

  // The first word decides what the command is. Only functions take arguments or a piped value;
  // the other kinds refuse them, either in notAFunction or at the end of evalFieldChain.
  Value evalCommand(const Value& dot, const CommandNode* cmd, const Value* final) {
    line_ = cmd->line;
    const Node* first = cmd->args[0];
    switch (first->type) {
      case NodeType::Field:
        return evalFieldChain(dot, static_cast<const FieldNode*>(first)->chain, cmd->args, final);
      case NodeType::Chain: {
        const auto* chain = static_cast<const ChainNode*>(first);
        Value base = evalChainBase(dot, chain);
        return evalFieldChain(base, chain->chain, cmd->args, final);
      }
      case NodeType::Identifier:
        return evalFunction(dot, static_cast<const IdentifierNode*>(first)->function, cmd->args,
                            final);
      case NodeType::Pipe:
        notAFunction(cmd->args, final, "a parenthesized pipeline");
        return evalPipeline(dot, static_cast<const PipeNode*>(first));
      case NodeType::Variable:
        return evalVariable(static_cast<const VariableNode*>(first), cmd->args, final);
      default:
        break;
    }
    switch (first->type) {
      case NodeType::Bool:
        notAFunction(cmd->args, final,
                     static_cast<const BoolNode*>(first)->value ? "true" : "false");
        return Value::of(static_cast<const BoolNode*>(first)->value);
      case NodeType::Dot:
        notAFunction(cmd->args, final, ".");
        return dot;
      case NodeType::Nil:
        fail("nil is not a command");
      case NodeType::Number: {
        const auto* n = static_cast<const NumberNode*>(first);
        notAFunction(cmd->args, final, n->text);
        return idealNumber(n);
      }
      case NodeType::String: {
        const auto* s = static_cast<const StringNode*>(first);
        notAFunction(cmd->args, final, "a string");
        // The value views the text in the node, so the parsed set must outlive it.
        return Value::of(std::string_view(s->value));
      }
      default:
        fail("can't evaluate command");
    }
  }

  void notAFunction(const std::vector<const Node*>& args, const Value* final,
                    std::string_view what) {
    // args includes the command's own first word, so a size of 1 means no arguments; final is the
    // piped value, if there is one.
    if (args.size() > 1 || final != nullptr) {
      fail("can't give argument to non-function " + std::string(what));
    }
  }

  // An untyped number: a float when written like one, else an int.
  Value idealNumber(const NumberNode* n) {
    if (n->number.writtenAsFloat || !n->number.isInt) return Value::of(n->number.floating);
    return Value::of(n->number.integer);
  }

  Value evalChainBase(const Value& dot, const ChainNode* chain) {
    if (chain->base->type == NodeType::Nil) fail("indirection through explicit nil");
    return evalArg(dot, chain->base);
  }

  Value evalVariable(const VariableNode* var, const std::vector<const Node*>& args,
                     const Value* final) {
    const Value& v = slot(var->slot);
    if (v.kind == Kind::Unset) fail("undefined variable: " + var->name);
    if (var->chain.ids.empty()) {
      notAFunction(args, final, var->name);
      return v;
    }
    Value receiver = v;
    return evalFieldChain(receiver, var->chain, args, final);
  }

  // Selects one field after another, each from the result of the one before. On failure current is
  // still the value that lacked the field, so the message names its type. The chain must not be
  // empty, as the check at the end reads its last name.
  Value evalFieldChain(const Value& receiver, const FieldChain& chain,
                       const std::vector<const Node*>& args, const Value* final) {
    Value current = receiver;
    size_t n = chain.ids.size();
    for (size_t i = 0; i < n; ++i) {
      Value next;
      switch (selectField(current, chain.ids[i], next)) {
        case FieldStatus::Found:
          break;
        case FieldStatus::NilReference:
          fail("nil pointer evaluating " + std::string(typeName(current)) + "." + chain.names[i]);
        case FieldStatus::NoSuchField:
        case FieldStatus::NotARecord:
          fail("can't evaluate field " + chain.names[i] + " in type " +
               std::string(typeName(current)));
      }
      current = next;
    }
    if (args.size() > 1 || final != nullptr) {
      fail(chain.names[n - 1] + " has arguments but cannot be invoked as function");
    }
    return current;
  }

  // An operand in argument position, for a parameter of any type.
  Value evalArg(const Value& dot, const Node* node) {
    // The single null stands for the command's own first word, which makes the argument count
    // zero. It is never read, because arguments start at position 1.
    static const std::vector<const Node*> kNoArgs(1, nullptr);
    switch (node->type) {
      case NodeType::Dot:
        return dot;
      case NodeType::Nil:
        return Value::nil();
      case NodeType::Field:
        return evalFieldChain(dot, static_cast<const FieldNode*>(node)->chain, kNoArgs, nullptr);
      case NodeType::Variable:
        return evalVariable(static_cast<const VariableNode*>(node), kNoArgs, nullptr);
      case NodeType::Pipe:
        return evalPipeline(dot, static_cast<const PipeNode*>(node));
      case NodeType::Identifier:
        // A function named as an operand is called at once, without arguments.
        return evalFunction(dot, static_cast<const IdentifierNode*>(node)->function, kNoArgs,
                            nullptr);
      case NodeType::Chain: {
        const auto* chain = static_cast<const ChainNode*>(node);
        Value base = evalChainBase(dot, chain);
        return evalFieldChain(base, chain->chain, kNoArgs, nullptr);
      }
      case NodeType::Bool:
        return Value::of(static_cast<const BoolNode*>(node)->value);
      case NodeType::Number:
        return idealNumber(static_cast<const NumberNode*>(node));
      case NodeType::String:
        return Value::of(std::string_view(static_cast<const StringNode*>(node)->value));
      default:
        fail("can't handle argument");
    }
  }

  [[noreturn]] void wrongType(const Function* f, size_t index, ParamType type,
                              std::string_view got) {
    fail("wrong type for argument " + std::to_string(index + 1) + " of " + std::string(f->name) +
         ": expected " + std::string(paramTypeName(type)) + "; got " + std::string(got));
  }

  // An operand for a parameter of a declared type. Literals convert the
  // way constants do: 3 and 3.0 are both integers, 3.5 is not.
  Value evalTypedArg(const Value& dot, const Node* node, const Function* f, size_t index,
                     ParamType type) {
    if (type.shape == ParamType::Shape::Any) return evalArg(dot, node);
    switch (node->type) {
      case NodeType::Number: {
        const auto* n = static_cast<const NumberNode*>(node);
        // Since isInt decides, 3.0 passes as 3, although the same literal is a float for a
        // parameter of any type.
        if (type.shape == ParamType::Shape::Int && n->number.isInt) {
          return Value::of(n->number.integer);
        }
        wrongType(f, index, type, "number " + n->text);
      }
      case NodeType::Nil:
        // A literal nil is accepted only where a list is wanted, and becomes an empty one.
        if (type.shape == ParamType::Shape::Typed && typeInfo(type.type).kind == Kind::List) {
          return convert(Value::nil(), f, index, type);
        }
        wrongType(f, index, type, "nil");
      default:
        return convert(evalArg(dot, node), f, index, type);
    }
  }

  Value convert(const Value& v, const Function* f, size_t index, ParamType type) {
    switch (type.shape) {
      case ParamType::Shape::Any:
        return v;
      case ParamType::Shape::Text:
        if (v.kind == Kind::String) return v;
        break;
      case ParamType::Shape::Int:
        if (v.kind == Kind::Int) return v;
        break;
      case ParamType::Shape::Typed:
        // Type ids are never shared, not even by a record and its list.
        if (v.type == type.type) return v;
        break;
    }
    return convertOther(v, f, index, type);
  }

  // What convert does when the value is not already of the type: a
  // reference to a record of the type, nil for a list, or an error.
  [[gnu::noinline]] Value convertOther(const Value& v, const Function* f, size_t index,
                                       ParamType type) {
    if (type.shape == ParamType::Shape::Typed) {
      const TypeInfo& want = typeInfo(type.type);
      // A reference fits when the type it targets is the wanted record type. The function then
      // gets the record itself, at the same address, and a null reference is refused first.
      if (want.kind == Kind::Record && v.kind == Kind::Reference &&
          typeInfo(v.type).target == type.type) {
        if (v.pointer == nullptr) {
          fail("argument " + std::to_string(index + 1) + " of " + std::string(f->name) +
               " is an absent " + std::string(typeName(v)));
        }
        return Value::record(type.type, v.pointer);
      }
      if (want.kind == Kind::List && (v.kind == Kind::Nil || v.kind == Kind::Missing)) {
        // The function sees a list of its own type with size 0 and needs no case for nil.
        return Value::list(type.type, nullptr, 0);
      }
    }
    wrongType(f, index, type, typeName(v));
  }

  Value evalFunction(const Value& dot, const Function* f, const std::vector<const Node*>& args,
                     const Value* final) {
    // args[0] is the function's name and does not count, but a piped value does: x | f 1 2 gives 3
    // - 1 + 1 = 3.
    size_t argc = args.size() - 1 + (final != nullptr ? 1 : 0);
    if (f->variadic ? argc < f->paramCount : argc != f->paramCount) {
      fail("wrong number of args for " + std::string(f->name) + ": want " +
           (f->variadic ? "at least " : "") + std::to_string(f->paramCount) + " got " +
           std::to_string(argc));
    }
    // Must come before the arguments are evaluated, or and/or could not stop early.
    if (f->special != Special::None) return evalAndOr(dot, f, args, final);
    // Nested calls push above base and clean up before they return. In f a (g b), a sits at base,
    // b is briefly at base + 1, and then the result of g takes that place, so the arguments of f
    // lie side by side.
    size_t base = argStack_.size();
    for (size_t i = 1; i < args.size(); ++i) {
      ParamType type = i - 1 < f->paramCount ? f->params[i - 1] : ParamType::any();
      Value v = evalTypedArg(dot, args[i], f, i - 1, type);
      argStack_.push_back(v);
    }
    if (final != nullptr) {
      // The piped value is the last argument and is checked against the parameter at that
      // position.
      size_t i = argc - 1;
      ParamType type = i < f->paramCount ? f->params[i] : ParamType::any();
      Value v = convert(*final, f, i, type);
      argStack_.push_back(v);
    }
    Value result;
    // Marked after the arguments have run, so their text is not counted twice: an inner call
    // making 10 bytes and an outer one making 20 add 30.
    size_t mark = store_.mark();
    // The span is taken once all arguments are pushed, because a push may move the stack.
    bool ok = f->body(ctx_, std::span<const Value>(argStack_.data() + base, argc), result);
    argStack_.resize(base);
    if (!ok) fail("error calling " + std::string(f->name) + ": " + ctx_.error);
    // Text made by functions stays until the run ends, so it counts against
    // the same budget as the output: a loop of large printf results must
    // not eat the machine's memory.
    if (store_.mark() != mark) {
      produced_ += store_.bytesSince(mark);
      if (produced_ > kMaxOutputBytes) {
        fail("text produced by functions exceeds " + std::to_string(kMaxOutputBytes >> 20) +
             " MiB");
      }
    }
    return result;
  }

  // and/or look at their operands one by one and stop at the deciding one.
  Value evalAndOr(const Value& dot, const Function* f, const std::vector<const Node*>& args,
                  const Value* final) {
    bool isOr = f->special == Special::Or;
    Value v;
    for (size_t i = 1; i < args.size(); ++i) {
      v = evalArg(dot, args[i]);
      // For or, the first true operand decides; for and, the first false one. The operand itself
      // is returned: or "" "x" gives "x", and "" "x" gives the empty string.
      if (isTrue(v) == isOr) return v;
    }
    // The piped value comes last and is already computed, so it is the answer whether true or not.
    if (final != nullptr) v = *final;
    return v;
  }

  const Tree* tree_;
  bufferedWriter& out_;
  ExecutorRoom& room_;  // where the stacks and the store go back to
  // The frames of all active templates, one behind the other.
  std::vector<Value> vars_;
  std::vector<Value> argStack_;
  std::string scratch_;
  // Must stay declared before ctx_, which is built from it: members are initialised in the order
  // of their declaration.
  TextStore store_;  // text produced by functions
  CallContext ctx_;
  // Where the running template's slots begin in vars_.
  size_t frameBase_ = 0;
  // The line of the node or command last entered, used by fail.
  int line_ = 0;
  int depth_ = 0;
  uint64_t steps_ = 0;
  uint64_t written_ = 0;
  uint64_t produced_ = 0;  // bytes of text alive in store_
};

}  // namespace

// Finds the template and runs it, turning a thrown error into a Status. Nothing is flushed here,
// so the caller must flush after success. After a failure part of the page may already have
// reached out, and the caller should drop it.
Status executeTemplate(const TemplateSet& set, std::string_view name, const Value& dot,
                       bufferedWriter& out, ExecutorRoom& room) {
  const Tree* tree = set.find(name);
  if (tree == nullptr) return fail("no template \"" + std::string(name) + "\" in the set");
  try {
    // The executor lives for this statement only, so the room has its memory back before the
    // function returns.
    Executor(*tree, out, room).run(dot);
  } catch (const ExecError& e) {
    return fail(e.message);
  }
  return {};
}

Result<std::string> executeToString(const TemplateSet& set, std::string_view name,
                                    const Value& dot) {
  std::string page;
  StringSink sink(page);
  bufferedWriter writer(sink);
  // A room for this one call: nothing is kept for a later render.
  ExecutorRoom room;
  Status status = executeTemplate(set, name, dot, writer, room);
  if (!status) return std::unexpected(status.error());
  (void)writer.Flush();
  // Returned after the flush, since the end of the page may still have been in the writer's
  // buffer.
  return page;
}

}  // namespace tmpl
