// GTK is started once per run, here and nowhere else, by whichever part of
// the Linux layer first needs a window (the dialog backend choice). Every
// window of the program (dialogs, message box, progress) relies on it.
#pragma once

// Starts GTK on the display named by the environment. True when GTK is
// ready; false when no display could be opened. Later calls give the first
// call's answer without starting anything again.
bool start_gtk();

// True when GTK has been started in this run.
bool gtk_started();

// Lets GTK draw and drop the windows it has closed, so that a finished
// dialog disappears before the program goes on with its work.
void settle_gtk();
