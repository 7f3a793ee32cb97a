// Intentionally small: the registrations live in each folder.
