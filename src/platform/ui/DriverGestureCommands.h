#pragma once

namespace platform {

class Driver;

// Registers the driver's gesture and control commands:
//   drag X1 Y1 X2 Y2 [STEPS]                 a finger moved from one point to the other (0.05 s a step)
//   swipe left|right|up|down [at X Y | text|label|tag VALUE]   a quick 120-point stroke (from the window's middle)
//   pinch X Y SCALE                          two fingers 80 points apart about the point, moved to SCALE × that
//   longpress X Y [SECONDS] [fingers N] | longpress text|label|tag VALUE [SECONDS] [fingers N]
//                                            held down (1 s by default), then lifted; N fingers 40 points apart
//   twist X Y DEGREES                        two fingers 80 points apart about the point, turned by the angle
//   shake                                    a shake of the device
//   rotate portrait|upside-down|landscape-left|landscape-right   the device turned (the interface follows)
//   pick ROW [COMPONENT]                     the frontmost picker wheel turned to the row, as a person would
//   date YYYY-MM-DD [HH:MM]                  the frontmost date picker set, as a person would (UTC)
//   delete row ROW [SECTION]                 the row of the frontmost table swiped and its deletion confirmed
//   index LETTER                             the title of the frontmost table's section index touched
// Every error names the command and what it expected. Called once by the driver with its built-in commands.
void registerGestureCommands(Driver& driver);

}  // namespace platform
