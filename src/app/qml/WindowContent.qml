import QtQuick
import Lumerant.Views

// The window's pages, in a file of their own: the window's first frame does not wait for the views
// module to load.
RootView {}
