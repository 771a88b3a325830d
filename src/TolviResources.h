#ifndef TOLVIRESOURCES_H
#define TOLVIRESOURCES_H

// The pictures, fonts, icons and style sheets compiled into the program live
// in a static library; nothing would pull them into the executable unless
// something calls for them, so this does, once, before they are first used.
class TolviResources
{
public:
    static void init();
};

#endif // TOLVIRESOURCES_H
