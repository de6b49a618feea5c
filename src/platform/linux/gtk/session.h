// GTK is started once per run, here and nowhere else, when the program has
// opened the GTK module and asks it to start (the dialog backend choice).
// Every window of the module (dialogs, message box, progress) relies on it.
#pragma once

// Starts GTK on the display named by the environment. True when GTK is
// ready; false when no display could be opened. Later calls give the first
// call's answer without starting anything again.
bool start_gtk();

// Lets GTK draw and drop the windows it has closed, so that a finished
// dialog disappears before the program goes on with its work.
void settle_gtk();
