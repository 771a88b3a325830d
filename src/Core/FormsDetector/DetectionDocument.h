#ifndef DETECTIONDOCUMENT_H
#define DETECTIONDOCUMENT_H

#include <QList>
#include <QString>

// The page's detection document, as the analysers read it: the frames in
// walk order, each as its detector library described it, with the
// program's own "index" (its place in the walk) and "url" (its address in
// base 64) in place of any the description holds, among the document's
// members (written as the JSON library writes an object: members by name,
// compact).
class DetectionDocument
{
public:
    struct Frame {
        // The address the walk reports.
        QString address;
        // The library's description, when it gave one.
        QString description;
        bool described = false;
    };

    DetectionDocument() = delete;

    // Empty when the main frame (the first) gave no usable description or
    // the whole takes more than maxBytes in UTF-8. A child frame without
    // one is kept, skippable and without forms, so that frame numbers stay
    // places in the walk. A usable description is one JSON object with
    // members; every description is read and written anew, so that the
    // analysers' strict readers take the whole.
    static QString assemble(const QList<Frame> &frames, int maxBytes);
};

#endif // DETECTIONDOCUMENT_H
