/*
 * Reads the number of an order text's last level: "1➛2➛3" gives 3.
 */
#include "model/order_text.h"

#include "util/text.h"

namespace model {

int64_t parseOrder(std::string_view text) {
  if (text.empty()) return 0;
  const auto pieces = util::Split(text, kOrderSeparator);
  return util::ParseInt64OrZero(util::TrimSpace(pieces.back()));
}

}  // namespace model
