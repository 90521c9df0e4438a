#pragma once

// The flow the view tests print: a published flow triggered when an incident is
// created. Each test adds the variables, steps and fields its view needs.

#include "model/flow.h"

namespace testsupport {

inline model::Flow ExampleFlow() {
  model::Flow f;
  f.Name = "Notify on P1 incident";
  f.Type = "flow";
  f.Status = "published";
  f.RunAs = "system";
  f.Active = true;
  f.Access = "public";
  f.Scope = "global";
  f.InternalName = "notify_on_p1_incident";
  model::Trigger t;
  t.Type = "record_create";
  t.TypeLabel = "Created";
  t.Table = "incident";
  t.TableDisplay = "Incident";
  model::TriggerField field;
  field.Label = "Incident Record";
  field.Type = "reference";
  field.Reference = "incident";
  field.RefDisplay = "Incident";
  t.Fields.push_back(field);
  f.Trigger = t;
  return f;
}

}  // namespace testsupport
