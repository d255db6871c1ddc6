#pragma once

#include <QString>

namespace kv7m {

// The progress window of the long operations, and the busy cursor that goes with it. One window
// serves every operation: a later operation takes it over, and from then on the earlier one's
// steps and close leave it alone.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    void showProgress(const void* owner, const QString& caption, int maximum)
    {
        m_owner = owner;
        present(caption, maximum);
    }
    void setProgress(const void* owner, int position)
    {
        if (owner == m_owner)
            moveTo(position);
    }
    void closeProgress(const void* owner)
    {
        if (owner != m_owner)
            return;
        m_owner = nullptr;
        dismiss();
    }
    bool shownFor(const void* owner) const { return owner && owner == m_owner; }

    virtual void setBusy(bool busy) = 0;

protected:
    virtual void present(const QString& caption, int maximum) = 0;
    virtual void moveTo(int position) = 0;
    virtual void dismiss() = 0;

private:
    const void* m_owner = nullptr;
};

}  // namespace kv7m
