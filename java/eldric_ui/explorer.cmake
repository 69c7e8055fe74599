# The MIDlet suite list, the MIDlet explorer and the e-mail MIDlet options
# are sources of java_apps (the folder's glob).
