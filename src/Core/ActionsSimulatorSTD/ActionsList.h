#ifndef ACTIONSLIST_H
#define ACTIONSLIST_H

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

class Action;

// An ordered keyboard program that owns its actions. Copies are deep, so a
// list handed to another thread shares nothing with its source.
//
// A program of the service may hold thousands of small actions, so those
// the list builds itself (emplace, copies) live in blocks of its own rather
// than in one allocation each; actions handed over by add() keep their own
// allocation.
class ActionsList
{
public:
    ActionsList() = default;
    ActionsList(const ActionsList &other);
    ActionsList &operator=(const ActionsList &other);
    ~ActionsList();

    // Takes ownership of an action made with new; a null pointer is ignored.
    void add(Action *action);
    // Builds an action of class T at the end of the list.
    template<typename T, typename... Args>
    void emplace(Args &&...args);
    void clear();
    // Deletes the actions from position count on.
    void truncate(size_t count);

    const std::vector<Action *> &getActions() const { return actions; }

    // For a developer's eyes only: texts are written unescaped, and they hold
    // the member's data and passwords, so the result is never logged.
    std::string toJSONString() const;

private:
    // Alignments are powers of two, as the language guarantees.
    void *allocate(size_t size, size_t alignment);
    void *allocateInNewBlock(size_t size);
    void copyAction(const Action &action);
    void destroy(Action *action, bool adoptedAction);
    static void appendJSON(std::string &json, const Action &action);

    std::vector<Action *> actions;
    // The actions handed over by add(), which are deleted one by one.
    std::vector<const Action *> adopted;
    // Storage of the other actions; the last block is filled from blockUsed.
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks;
    size_t blockSize = 0;
    size_t blockUsed = 0;
};

template<typename T, typename... Args>
void ActionsList::emplace(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "blocks are not aligned for this action");
    // Room first, so that nothing built is lost if memory runs out.
    if (actions.size() == actions.capacity())
        actions.reserve(actions.size() * 2 + 8);
    actions.push_back(new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...));
}

inline void *ActionsList::allocate(size_t size, size_t alignment)
{
    const size_t offset = (blockUsed + alignment - 1) & ~(alignment - 1);
    if (blocks.empty() || offset + size > blockSize)
        return allocateInNewBlock(size);
    blockUsed = offset + size;
    return reinterpret_cast<char *>(blocks.back().get()) + offset;
}

#endif // ACTIONSLIST_H
