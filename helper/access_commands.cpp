#include "commands.h"
#include "values.h"

namespace vantle::apple {

Outcome status_command(const Json&, Context& context) {
  Json answer{{"available", true},
              {"reminders", access(context.store, Kind::reminders)},
              {"calendar", access(context.store, Kind::calendar)}};
  // Where the decisions are a file the user edits, the answer says where it is.
  if (auto file = context.store.access_file()) answer["access_file"] = *file;
  return answer;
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
  // "again": a refusal is forgotten, and nothing more. The kind is then undecided until the user asks
  // for it themselves (a request without "again", answered as any undecided one); forgetting never
  // grants.
  const Json* again = key(input, "again");
  if (again != nullptr && *again == true) {
    if (context.store.access(wanted) == SystemAccess::denied) context.store.forget_access(wanted);
    return Json(access(context.store, wanted));  // read afresh
  }
  context.store.request_access(wanted);
  return Json(access(context.store, wanted));  // read afresh
}

}  // namespace vantle::apple
