#pragma once

class QApplication;

namespace compass {

// The look both consoles share: the design faces mapped onto their
// stand-ins (a face Windows lacks is named on stderr), the form's default
// font 宋体 9 pt, a style that draws each button's face colour flat, and
// Qt's own texts in Chinese. Call once, right after the application is made
// and before any widget.
void useConsoleStyle(QApplication& app);

} // namespace compass
