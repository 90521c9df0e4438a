#include "apply/layout.h"

namespace apply {

namespace {

constexpr const char* kLevel = "\xe2\x9e\x9b";  // ➛

struct Walker {
  IdSource& ids;
  Layout& out;
  int counter = 0;
  std::string branchOrder;  // the enclosing branch's order, or empty
  int branchNumber = 0;

  std::string orderText(int number) const {
    if (branchOrder.empty()) return std::to_string(number);
    return branchOrder + kLevel + std::to_string(number - branchNumber);
  }

  PlacedStep& place(std::string typeKey, const std::string& parent, std::string path, schema::SourcePos pos,
                    std::string where) {
    PlacedStep p;
    p.typeKey = std::move(typeKey);
    p.table = p.typeKey == "action"    ? StepTable::Action
              : p.typeKey == "subflow" ? StepTable::Subflow
                                       : StepTable::FlowLogic;
    p.definition = LogicDefinitionName(p.typeKey);
    p.path = std::move(path);
    p.pos = pos;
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
    std::string name = p.definition.empty() ? p.typeKey : p.definition;
    return "in " + name + (text.empty() ? "" : " \"" + text + "\"");
  }

  void steps(const std::vector<schema::StepDef>& list, const std::string& parent, const std::string& path,
             const std::string& where) {
    for (size_t i = 0; i < list.size(); ++i) step(list[i], parent, path + "[" + std::to_string(i) + "]", where);
  }

  void step(const schema::StepDef& s, const std::string& parent, const std::string& path, const std::string& where) {
    const size_t index = out.steps.size();
    PlacedStep& p = place(s.StepType(), parent, path, s.pos, where);
    p.step = &s;
    if (!s.ID.empty()) out.byID[s.ID] = index;
    if (!s.UUID.empty()) out.newUIIDs[s.UUID] = p.uiid;
    const std::string uiid = p.uiid, inside = blockName(p, TypeValue(s)), type = p.typeKey;
    if (type == "if") {
      steps(s.Then, uiid, path + ".then", inside);
      for (size_t j = 0; j < s.ElseIfs.size(); ++j) {
        const auto& e = s.ElseIfs[j];
        const std::string at = path + ".else_if[" + std::to_string(j) + "]";
        PlacedStep& b = place("else_if", parent, at, e.pos, where);
        b.elseIf = &e;
        b.connectedTo = uiid;
        const std::string block = b.uiid, blockWhere = blockName(b, e.Condition);
        steps(e.Then, block, at + ".then", blockWhere);
      }
      if (!s.Else.empty()) {
        PlacedStep& b = place("else", parent, path + ".else", s.pos, where);
        b.connectedTo = uiid;
        const std::string block = b.uiid;
        steps(s.Else, block, path + ".else", "in Else of " + inside.substr(3));
      }
    } else if (type == "try") {
      steps(s.Do, uiid, path + ".do", inside);
      if (!s.Catch.empty()) {
        PlacedStep& b = place("catch", parent, path + ".catch", s.pos, where);
        b.connectedTo = uiid;
        const std::string block = b.uiid;
        steps(s.Catch, block, path + ".catch", "in Catch of " + inside.substr(3));
      }
    } else if (type == "for_each" || type == "do_until") {
      steps(s.Do, uiid, path + ".do", inside);
    } else if (type == "parallel") {
      for (size_t j = 0; j < s.Branches.size(); ++j) {
        const std::string at = path + ".branches[" + std::to_string(j) + "]";
        PlacedStep& b = place("branch", uiid, at, s.pos, inside);
        const std::string block = b.uiid, savedOrder = branchOrder;
        const int savedNumber = branchNumber;
        branchOrder = b.order;
        branchNumber = b.number;
        steps(s.Branches[j], block, at, "in branch " + std::to_string(j + 1) + " of " + inside.substr(3));
        branchOrder = savedOrder;
        branchNumber = savedNumber;
      }
    }
  }
};

}  // namespace

std::string LogicDefinitionName(const std::string& typeKey) {
  static const std::map<std::string, std::string> kNames = {
      {"if", "If"},
      {"else_if", "Else If"},
      {"else", "Else"},
      {"for_each", "For Each"},
      {"do_until", "Do the following until"},
      {"parallel", "Do the following in Parallel"},
      {"branch", "Parallel Branch"},
      {"try", "Try"},
      {"catch", "Catch"},
      {"wait", "Wait for a duration of time"},
      {"decision", "Make a decision"},
      {"end", "End"},
      {"set_flow_variables", "Set Flow Variables"},
      {"assign_outputs", "Assign Subflow Outputs"},
  };
  auto it = kNames.find(typeKey);
  return it == kNames.end() ? std::string() : it->second;
}

std::string TypeValue(const schema::StepDef& s) {
  for (const util::SparseString* v : {&s.Action, &s.Subflow, &s.If, &s.ForEach, &s.DoUntil, &s.Parallel, &s.Try,
                                      &s.Wait, &s.Decision, &s.End, &s.SetFlowVariables, &s.AssignOutputs}) {
    if (!v->empty()) return v->str();
  }
  return "";
}

Layout LayOut(const schema::FlowDef& def, IdSource& ids) {
  Layout out;
  Walker w{ids, out, 0, {}, 0};
  w.steps(def.Steps, "", "steps", "");
  return out;
}

}  // namespace apply
