# server part of the WTA objects
