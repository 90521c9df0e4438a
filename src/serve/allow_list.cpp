/*
 * Splits a setting into instance addresses and tests other addresses against them by plain string
 * equality. Both the entries and the address asked about pass through ComparableInstance, without
 * which differences in case would make equal addresses miss.
 */
#include "serve/allow_list.h"

#include <algorithm>

#include "sn/client.h"
#include "sn/instance_url.h"
#include "util/text.h"

namespace serve {

std::string ComparableInstance(std::string instance) {
  return util::ToLower(sn::NormalizeInstanceURL(std::move(instance)));
}

util::Result<AllowList> AllowList::Parse(std::string_view text) {
  AllowList list;
  std::string item;
  auto flush = [&]() -> util::Status {
    // Separators in a row, as in ", ", yield no entry.
    if (item.empty()) return {};
    if (auto ok = sn::CheckInstanceURL(item); !ok) {
      return ok.error().Wrap("TAVRINE_SERVE_ALLOW: " + util::Quote(item));
    }
    list.entries_.push_back(ComparableInstance(item));
    item.clear();
    return {};
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (auto st = flush(); !st) return st.error();
    } else {
      item.push_back(c);
    }
  }
  // The last address may have no separator after it to trigger this.
  if (auto st = flush(); !st) return st.error();
  return list;
}

bool AllowList::Allows(const std::string& instance) const {
  const std::string want = ComparableInstance(instance);
  return std::find(entries_.begin(), entries_.end(), want) != entries_.end();
}

}  // namespace serve
