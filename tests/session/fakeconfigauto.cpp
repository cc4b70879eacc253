// The recording stand-in of the Autoforward and Autoreply dialogs
// (fakeconfigauto.h).
#include "fakeconfigauto.h"

#include "dconfigauto.h"

namespace fakeconfigauto {

// A function-local static, so both recorders append to one list that lasts across tests until
// reset clears it.
std::vector<Shown>& shown()
{
    static std::vector<Shown> all;
    return all;
}

void reset() { shown().clear(); }

}  // namespace fakeconfigauto

void Wco_ShowConfigAutoForward(int on, int coConf, int privateMail, int personal, int keepSender, int deleteOriginal)
{
    // The six flags are stored in argument order, so a test compares them against a vector such as
    // {1, 1, 0, 1, 1, 1}.
    fakeconfigauto::shown().push_back({"forward", {on, coConf, privateMail, personal, keepSender, deleteOriginal}});
}

void Wco_ShowConfigAutoReply(int on, int all, int urgent, int withAcks)
{
    fakeconfigauto::shown().push_back({"reply", {on, all, urgent, withAcks}});
}
