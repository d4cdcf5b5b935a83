// The question screen.
#pragma once

// Shows question q (counted from 0) with its numbered answers and reads the
// reply. Returns the answer character, or 0 when the reply named no answer
// (the caller asks again). Ends the run when the keyboard input ends.
char askUser(int q);
