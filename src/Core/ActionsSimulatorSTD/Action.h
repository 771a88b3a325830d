#ifndef ACTION_H
#define ACTION_H

// One step of a keyboard program. Actions are plain values without virtual
// functions: whoever handles one reads its type and treats it as the matching
// class. Only the four kinds below can be built.
class Action
{
public:
    enum Type {
        String = 0,
        Key = 1,
        Delay = 2,
        Random = 3
    };

    int getType() const { return type; }

protected:
    explicit Action(int type) : type(type) {}
    Action(const Action &) = default;
    Action &operator=(const Action &) = default;
    ~Action() = default;

    int type;
};

#endif // ACTION_H
