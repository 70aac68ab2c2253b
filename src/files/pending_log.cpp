// Stand-in until the activity log is built: the record is kept, no line is
// written.
#include "files/actlog.h"

log_record log_data;

void logout() {}
