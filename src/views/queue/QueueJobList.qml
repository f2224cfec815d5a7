import QtQuick
import Lumerant.Design
import Lumerant.Views

// The body of the queue: the gallery grid, the flat list of tasks or the root sections, as the
// model chooses. Every list is a lazy view over the model's rows.
Loader {
    id: root

    required property QueueViewModel queue

    objectName: "jobList"
    sourceComponent: queue.jobListKind === QueueViewModel.Gallery ? galleryComponent
                   : queue.jobListKind === QueueViewModel.FlatList ? flatComponent : sectionsComponent

    function returnKeysTo(sourcePath) {
        if (item instanceof QueueGalleryList)
            (item as QueueGalleryList).returnKeysTo(sourcePath);
    }

    // Each list reads the queue through its parent, this loader, typed: Qt 6.4's linter cannot
    // follow the file's id into a component.
    Component {
        id: galleryComponent
        QueueGalleryList {
            queue: (parent as QueueJobList).queue
        }
    }

    Component {
        id: flatComponent
        QueueFlatList {
            queue: (parent as QueueJobList).queue
        }
    }

    Component {
        id: sectionsComponent
        QueueRootSections {
            queue: (parent as QueueJobList).queue
        }
    }
}
