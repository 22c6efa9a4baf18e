#include "app/Controller.h"

namespace vexa::Controller {

void Main(Context& ctx) { (void)ctx; }

}  // namespace vexa::Controller
