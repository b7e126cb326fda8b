#include "commands.h"
#include "values.h"

namespace vantle::apple {

Outcome status_command(const Json&, Context& context) {
  return Json{{"available", true},
              {"reminders", access(context.store, Kind::reminders)},
              {"calendar", access(context.store, Kind::calendar)}};
}

Outcome request_access_command(const Json& input, Context& context) {
  const Json* kind = key(input, "kind");
  Kind wanted;
  if (kind != nullptr && *kind == "reminders") {
    wanted = Kind::reminders;
  } else if (kind != nullptr && *kind == "calendar") {
    wanted = Kind::calendar;
  } else {
    return failed(R"(request-access needs a kind of "reminders" or "calendar".)");
  }
  context.store.request_access(wanted);
  return Json(access(context.store, wanted));  // read afresh
}

}  // namespace vantle::apple
