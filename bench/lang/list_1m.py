l = []
i = 0
while i < 1000000:
    l.append(i)
    i = i + 1
print(len(l))
