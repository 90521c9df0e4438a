/*
 * Copies a type definition record field by field into the metadata struct a step carries. Codes
 * and ids come from a field's Value, category, scope and package from its DisplayValue, and a flag
 * is set only by the exact text "true".
 */
#include "model/action_meta.h"

#include "model/html_text.h"

namespace model {

ActionTypeMeta buildActionMeta(const sn::SNActionTypeDefinition& def) {
  auto isTrue = [](const sn::DisplayValue& f) { return f.Value == "true"; };
  ActionTypeMeta m;
  m.SysID = def.SysID.Value;
  m.Name = def.Name.Value;
  m.InternalName = def.InternalName.Value;
  m.Description = cleanHTML(def.Description.Value);
  m.Category = def.Category.DisplayValue;
  m.TypeCode = def.Type.Value;
  m.Access = def.Access.Value;
  m.SystemLevel = isTrue(def.SystemLevel);
  m.IHAction = isTrue(def.IHAction);
  m.State = def.State.Value;
  m.Active = isTrue(def.Active);
  m.Scope = def.SysScope.DisplayValue;
  m.Package = def.SysPackage.DisplayValue;
  return m;
}

}  // namespace model
