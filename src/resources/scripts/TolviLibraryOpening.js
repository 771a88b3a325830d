/*
 * Every library the program evaluates in a document (all but the built-ins)
 * is one call of the hand-over that the built-ins put under the window's
 * name "TolviBuiltins" for that evaluation alone, and take away in this very
 * call: the library's sources run inside it with the registry as B, which
 * no script of the page can reach. The library's sources follow, then
 * TolviLibraryClosing.js.
 */
this.TolviBuiltins(function (B) {
