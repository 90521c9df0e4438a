/*
 * Flattens the nested steps of a flow document into a list of records, each with fresh identities,
 * a parent, a number and a position text. LayOut starts one Walker, whose steps() and step() call
 * each other depth first, while place() appends every record and advances the shared counter.
 * Because a record is appended before its children are visited, parents come before children and
 * the numbers follow document order. The branch fields are set around the walk of a parallel
 * branch and change how the order text is written.
 */
#include "apply/layout.h"

namespace apply {

namespace {

constexpr const char* kLevel = "\xe2\x9e\x9b";  // ➛

// The state of one walk. It keeps references to the id source and the layout, so both must outlive
// it.
struct Walker {
  IdSource& ids;
  Layout& out;
  int counter = 0;
  std::string branchOrder;  // the enclosing branch's order, or empty
  int branchNumber = 0;

  // Numbers stay flow-wide while the text counts from the branch: in a top-level branch numbered
  // 3, the step numbered 5 gets "3➛2". For a branch inside another, `branchOrder` already holds
  // the outer levels, so the text grows by one level.
  std::string orderText(int number) const {
    if (branchOrder.empty()) return std::to_string(number);
    return branchOrder + kLevel + std::to_string(number - branchNumber);
  }

  // The returned reference points into `out.steps`, so it holds only until the next place() call,
  // which may reallocate the vector. Callers fill in the record and copy its ui id before they
  // descend.
  PlacedStep& place(schema::StepType type, Block block, const std::string& parent, std::string path,
                    schema::SourcePos pos, std::string where) {
    PlacedStep p;
    p.type = type;
    p.block = block;
    // The block is tested before the type, since an Else or a branch is flow logic whatever the
    // type it inherits from its step.
    p.table = block != Block::Step                ? StepTable::FlowLogic
              : type == schema::StepType::Action  ? StepTable::Action
              : type == schema::StepType::Subflow ? StepTable::Subflow
                                                  : StepTable::FlowLogic;
    p.definition = LogicDefinitionName(type, block);
    p.path = std::move(path);
    p.pos = pos;
    // The sys_id is minted before the ui id, and a counting source gives out values by call order,
    // so swapping these two lines changes every id it yields here.
    p.sysID = ids.NewSysID();
    p.uiid = ids.NewUIID();
    p.parentUIID = parent;
    p.number = ++counter;
    p.order = orderText(p.number);
    p.place = std::move(where);
    out.steps.push_back(std::move(p));
    return out.steps.back();
  }

  static std::string blockName(const PlacedStep& p, const std::string& text) {
    std::string name = p.definition.empty() ? std::string(schema::TypeInfo(p.type).key) : p.definition;
    return "in " + name + (text.empty() ? "" : " \"" + text + "\"");
  }

  void steps(const std::vector<schema::StepDef>& list, const std::string& parent, const std::string& path,
             const std::string& where) {
    for (size_t i = 0; i < list.size(); ++i) step(list[i], parent, path + "[" + std::to_string(i) + "]", where);
  }

  // A non-empty else or catch: a block of its own beside the If or Try it
  // continues (`connected_to`), holding its steps.
  void connected(const schema::StepDef& s, Block block, const std::vector<schema::StepDef>& list,
                 const std::string& owner, const std::string& parent, const std::string& path, const std::string& where,
                 const std::string& inside) {
    if (list.empty()) return;
    PlacedStep& b = place(s.Type, block, parent, path, s.pos, where);
    b.connectedTo = owner;
    // Copied because steps() appends records and may leave `b` dangling.
    const std::string uiid = b.uiid;
    steps(list, uiid, path, inside);
  }

  void step(const schema::StepDef& s, const std::string& parent, const std::string& path, const std::string& where) {
    const size_t index = out.steps.size();
    PlacedStep& p = place(s.Type, Block::Step, parent, path, s.pos, where);
    p.step = &s;
    // An index stays right when the vector grows, where a pointer would not. If two steps share an
    // id, the later one replaces the earlier in the map.
    if (!s.ID.empty()) out.byID[s.ID] = index;
    if (!s.UUID.empty()) out.newUIIDs[s.UUID] = p.uiid;
    const std::string uiid = p.uiid, inside = blockName(p, TypeValue(s));
    const schema::StepBlocks blocks = schema::TypeInfo(s.Type).blocks;
    if (blocks == schema::StepBlocks::IfElse) {
      steps(s.Then, uiid, path + ".then", inside);
      for (size_t j = 0; j < s.ElseIfs.size(); ++j) {
        const auto& e = s.ElseIfs[j];
        const std::string at = path + ".else_if[" + std::to_string(j) + "]";
        // An else-if gets the If's own parent, not the If, as it stands beside it. Every else-if
        // is connected to the If itself rather than to the else-if before it.
        PlacedStep& b = place(s.Type, Block::ElseIf, parent, at, e.pos, where);
        b.elseIf = &e;
        b.connectedTo = uiid;
        const std::string block = b.uiid, blockWhere = blockName(b, e.Condition);
        steps(e.Then, block, at + ".then", blockWhere);
      }
      // substr(3) drops the leading "in ", so "in If \"x\"" becomes "in Else of If \"x\"".
      connected(s, Block::Else, s.Else, uiid, parent, path + ".else", where, "in Else of " + inside.substr(3));
    } else if (blocks == schema::StepBlocks::TryCatch) {
      steps(s.Do, uiid, path + ".do", inside);
      connected(s, Block::Catch, s.Catch, uiid, parent, path + ".catch", where, "in Catch of " + inside.substr(3));
    } else if (blocks == schema::StepBlocks::Loop) {
      steps(s.Do, uiid, path + ".do", inside);
    } else if (blocks == schema::StepBlocks::Branches) {
      for (size_t j = 0; j < s.Branches.size(); ++j) {
        const std::string at = path + ".branches[" + std::to_string(j) + "]";
        // Unlike an else-if, a branch is a child of its Parallel step and continues no other
        // block. It is placed before `branchOrder` changes, so its own order is still counted in
        // the enclosing branch.
        PlacedStep& b = place(s.Type, Block::Branch, uiid, at, s.pos, inside);
        const std::string block = b.uiid, savedOrder = branchOrder;
        const int savedNumber = branchNumber;
        branchOrder = b.order;
        branchNumber = b.number;
        steps(s.Branches[j], block, at, "in branch " + std::to_string(j + 1) + " of " + inside.substr(3));
        // Put back so that the next branch, and the steps after the Parallel, are again ordered in
        // the enclosing scope.
        branchOrder = savedOrder;
        branchNumber = savedNumber;
      }
    }
  }
};

}  // namespace

std::string LogicDefinitionName(schema::StepType type, Block block) {
  using schema::StepType;
  // The block decides first; a record that is a step of the document goes on to the switch on its
  // type.
  switch (block) {
    case Block::ElseIf: return "Else If";
    case Block::Else: return "Else";
    case Block::Catch: return "Catch";
    case Block::Branch: return "Parallel Branch";
    case Block::Step: break;
  }
  switch (type) {
    case StepType::If: return "If";
    case StepType::ForEach: return "For Each";
    case StepType::DoUntil: return "Do the following until";
    case StepType::Parallel: return "Do the following in Parallel";
    case StepType::Try: return "Try";
    case StepType::Wait: return "Wait for a duration of time";
    case StepType::Decision: return "Make a decision";
    case StepType::End: return "End";
    case StepType::SetFlowVariables: return "Set Flow Variables";
    case StepType::AssignOutputs: return "Assign Subflow Outputs";
    case StepType::None:
    case StepType::Action:
    case StepType::Subflow: break;
  }
  return "";
}

Layout LayOut(const schema::FlowDef& def, IdSource& ids) {
  Layout out;
  // The counter starts at 0 and is raised before use, so the first step is number 1; top-level
  // steps have an empty parent ui id.
  Walker w{ids, out, 0, {}, 0};
  w.steps(def.Steps, "", "steps", "");
  return out;
}

}  // namespace apply
