#pragma once
// What the office takes from the exchange web service besides documents: the
// messages the service holds for it, which become internal messages, and the
// content of one reference book, which updates the local book by code.
#include "flow_proc_factory.h"

// The messages of the service ("GetMsgs") as internal messages to the user or
// group of VELTRA_MESSAGE_USER_GET_ID, received at the work date; committed,
// then confirmed to the service, and the reply kept as
// <Path>VeltrasMessage_<stamp>.xml. A missing folder or recipient raises; a
// failure of the service or of the reply is told to the job's user, nothing
// of it stays, and the result is false.
bool GetWebMessages(TFlowTimerArgs &Args);

// The reference book of the class named by Params brought up to date from the
// service's dictionary ("Dict"): records found by Kod are updated, the others
// added, each with the state for imported or new records. Only the mapped
// fields a user may edit are taken from the reply; a reply naming any other
// field, a value that does not fit, or a class that is no registered
// reference book is refused whole and told to the job's user.
bool GetSprStdNsi(TFlowTimerArgs &Args);
