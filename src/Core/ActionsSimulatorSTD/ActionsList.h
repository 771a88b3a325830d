#ifndef ACTIONSLIST_H
#define ACTIONSLIST_H

#include <string>
#include <vector>

class Action;

// An ordered keyboard program that owns its actions. Copies are deep, so a
// list handed to another thread shares nothing with its source.
class ActionsList
{
public:
    ActionsList() = default;
    ActionsList(const ActionsList &other);
    ActionsList &operator=(const ActionsList &other);
    ~ActionsList();

    // Takes ownership; a null pointer is ignored.
    void add(Action *action);
    void clear();

    const std::vector<Action *> &getActions() const { return actions; }

    // For a developer's eyes only: texts are written unescaped, and they hold
    // the member's data and passwords, so the result is never logged.
    std::string toJSONString() const;

private:
    static Action *copyOf(const Action &action);
    static void destroy(Action *action);
    static void appendJSON(std::string &json, const Action &action);

    std::vector<Action *> actions;
};

#endif // ACTIONSLIST_H
